-- The SHA-256 of the module text the program shipped last for each key: an upgrade replaces a
-- text only while the set still holds that one, and keeps a text an operator changed.
ALTER TABLE XTSqlData ADD COLUMN ShippedHash VARCHAR(64);
