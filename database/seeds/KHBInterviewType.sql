-- Kinds of follow-up visit.
INSERT INTO KHBInterviewType (InteviewTypeNo, InteviewTypeName, Memo) VALUES
    ('1001000001', '电话回访', NULL);
