-- Sales order colour x size rows that the purchase advice turned into a purchase order are marked
-- sent, so that the advice does not offer their shortage again.
ALTER TABLE XSOrderDetailCS ADD COLUMN SendFlag SMALLINT DEFAULT 0;
