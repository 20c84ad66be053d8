-- Simple query fields of user-defined reports (ModuleId = the report's XTSqlData.DataNo): the
-- condition boxes of the report's panel. A row with DateFlag 1 makes the report a date-range
-- report, dtMemo naming its default range ("本月", ...); the main menu opens such a report in
-- the date-range form.
CREATE TABLE XTJDQry (
    QryId         VARCHAR(20) NOT NULL PRIMARY KEY,
    ModuleId      VARCHAR(50) NOT NULL,
    Helpkeyword   VARCHAR(100),
    FileName      VARCHAR(200),
    tag           INTEGER DEFAULT 0,
    btFlag        SMALLINT DEFAULT 0,
    HelpContext   INTEGER DEFAULT 0,
    btHelpContext INTEGER DEFAULT 0,
    StopFlag      SMALLINT DEFAULT 0,
    DateFlag      SMALLINT DEFAULT 0,
    dtMemo        VARCHAR(20)
);
CREATE INDEX IX_XTJDQry_ModuleId ON XTJDQry (ModuleId);

