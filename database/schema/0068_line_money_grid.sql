-- Documents' line amounts lie on the money grid as every stored sum of money does: the upgrade's
-- money mend (mendMoneyOffGrid), which runs whenever a set's version rises, puts those an earlier
-- program stored as worked out (14.25495) on it. The version rises so that existing sets take it.
SELECT 1;
