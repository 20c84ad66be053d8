-- The fingerprint of the module (its text and its columns) the program shipped last for each key:
-- an upgrade replaces a module only while the set still holds that one, and keeps what an
-- operator changed.
ALTER TABLE XTSqlData ADD COLUMN ShippedHash VARCHAR(64);
