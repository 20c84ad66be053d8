-- Vouchers given for card points at a till: IsExChange counts the exchanges, Memo notes the card
-- and day of each.
ALTER TABLE QTVoucher ADD COLUMN IsExChange INTEGER DEFAULT 0;
ALTER TABLE QTVoucher ADD COLUMN Memo VARCHAR(500);
