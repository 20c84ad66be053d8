-- A goods' cost that an earlier build divided by a stock left a hair above zero (far beyond every
-- price the goods was bought at, or beyond the figure range) is recomputed by this version's step
-- of data (runDataStep), which runs right after this file.
SELECT 1;
