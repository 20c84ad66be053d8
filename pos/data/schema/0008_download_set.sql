-- The set the till's copy was downloaded from and the restores it had been through then: a set a
-- restore replaced since holds other rows under the same change numbers, and is downloaded again
-- from the start.
CREATE TABLE DownSet (
    DBName    VARCHAR(100) NOT NULL PRIMARY KEY,
    RestoreNo INTEGER DEFAULT 0
);
