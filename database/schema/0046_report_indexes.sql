-- The stock movement ledger reads the lines of one goods from every stock document, and the
-- payable and receivable ledgers the documents of their partners: indexes on those keys, so that
-- neither reads a whole table for one goods or one partner.
CREATE INDEX IX_CKJHCheckDetail_GoodsNo ON CKJHCheckDetail (GoodsNo);
CREATE INDEX IX_CKXSCheckDetail_GoodsNo ON CKXSCheckDetail (GoodsNo);
CREATE INDEX IX_CKCombine_GoodsNo ON CKCombine (GoodsNo);
CREATE INDEX IX_CKDepart_GoodsNo ON CKDepart (GoodsNo);
CREATE INDEX IX_CKJHCheck_SupplierNo ON CKJHCheck (SupplierNo);
CREATE INDEX IX_JHPay_SupplierNo ON JHPay (SupplierNo);
CREATE INDEX IX_JHExpense_SupplierNo ON JHExpense (SupplierNo);
CREATE INDEX IX_CKXSCheck_ClientNo ON CKXSCheck (ClientNo);
CREATE INDEX IX_XSReceive_ClientNo ON XSReceive (ClientNo);
CREATE INDEX IX_XSExpense_ClientNo ON XSExpense (ClientNo);
