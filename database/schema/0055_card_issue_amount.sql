-- The stored value a card was issued with: a card's balance is what it was issued with plus its
-- top-ups less what sales paid with it, and only the issue knows the first of these.
ALTER TABLE QTCards ADD COLUMN SendAmount {DOUBLE} DEFAULT 0;
