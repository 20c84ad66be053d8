-- The points a sale spent on gifts, fixed when it was rung up: its upload and its resumption
-- take these, not every gift line's reference price (a promotion's gift and a gift the cashier
-- gave cost the card no points). Empty in rows of earlier versions.
ALTER TABLE QTSaleORder ADD COLUMN GiftPoints {DOUBLE};
ALTER TABLE QTHalSaleOrder ADD COLUMN GiftPoints {DOUBLE};
