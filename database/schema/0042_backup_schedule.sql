-- The scheduled backup of an account set: its settings are the first row; the job itself is an
-- entry of the system scheduler that runs the program's backup command.
-- BackType 4 daily, 8 weekly; BackNum the weekdays of a weekly backup (Sunday 1 ... Saturday 64);
-- used 1 active, 0 stopped.
CREATE TABLE XTBackUp (
    Id       {IDENTITY},
    PathFile VARCHAR(200) DEFAULT '',
    BackTime {DATETIME},
    BackType SMALLINT DEFAULT 4,
    BackNum  SMALLINT,
    used     SMALLINT DEFAULT 1
);
