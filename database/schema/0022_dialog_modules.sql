-- The menu's dialogs (company settings, labels, pinyin codes, column editor) got modules.
-- Its rows live in database/metadata/; the version stays, so that versions
-- run without a gap.
SELECT 1;
