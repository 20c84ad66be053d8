-- How a client is contacted.
INSERT INTO KHContactMeans (CMeansNo, CMeansName, Memo) VALUES
    ('1001000001', '电话', NULL),
    ('1001000002', '上门拜访', NULL);
