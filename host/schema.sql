-- Local tables of the payment services in the host database. Run on every open: each
-- statement only creates what is missing. Code-like columns are TEXT so that "000" or
-- "0019" keep their leading zeros; every column is NOT NULL with a default because a
-- NULL would defeat the unique keys that "replace into" replaces by. Rows are never
-- given an explicit rowid: newer rows have larger ones, and the loads order by it.

-- Business-income payment items: one row per declaration and investor of an agent.
CREATE TABLE IF NOT EXISTS QOR_SCJY_JKZB (
  KJYWRID     INTEGER NOT NULL,
  NSRID       TEXT    NOT NULL DEFAULT '',
  SKSSQQ      TEXT    NOT NULL DEFAULT '',
  SKSSQZ      TEXT    NOT NULL DEFAULT '',
  BBLB        INTEGER NOT NULL DEFAULT 0,
  SBLX        INTEGER NOT NULL DEFAULT 0,
  SBXH        TEXT    NOT NULL DEFAULT '',
  JKLX        INTEGER NOT NULL DEFAULT 0,
  JKZT        INTEGER NOT NULL DEFAULT 0,
  JKSJ        TEXT    NOT NULL DEFAULT '',
  JKFKXX      TEXT    NOT NULL DEFAULT '',
  YBLSH       TEXT    NOT NULL DEFAULT '',
  SFXYDJUUID  TEXT    NOT NULL DEFAULT '',
  DYCS        INTEGER NOT NULL DEFAULT 0,
  YHDDZSPHM   TEXT    NOT NULL DEFAULT '',
  -- the row identity of the delete: saving an item twice leaves one row
  UNIQUE (KJYWRID, NSRID, SKSSQQ, SKSSQZ, BBLB, SBLX)
);
CREATE INDEX IF NOT EXISTS IX_QOR_SCJY_JKZB_NSR ON QOR_SCJY_JKZB (KJYWRID, NSRID, SKSSQZ);
-- An agent's rows in rowid order: the load walks it backwards, newest first, with no sort
-- (a sort of every row spills to temporary files once the rows outgrow its memory).
CREATE INDEX IF NOT EXISTS IX_QOR_SCJY_JKZB_AGENT ON QOR_SCJY_JKZB (KJYWRID);

-- Agreements of the investors; a download deletes and re-inserts an investor's rows, so
-- no key: a duplicate in an answer must not stop the inserts half-way.
CREATE TABLE IF NOT EXISTS QOR_SCJY_SFXY (
  KJYWRID     INTEGER NOT NULL,
  NSRID       TEXT NOT NULL DEFAULT '',
  SFXYDJUUID  TEXT NOT NULL DEFAULT '',
  DJXH        TEXT NOT NULL DEFAULT '',
  SKSSSWJGDM  TEXT NOT NULL DEFAULT '',
  SFXYH       TEXT NOT NULL DEFAULT '',
  YHHBDM      TEXT NOT NULL DEFAULT '',
  YHHBMC      TEXT NOT NULL DEFAULT '',
  YHYYWDDM    TEXT NOT NULL DEFAULT '',
  XZQHSZDM    TEXT NOT NULL DEFAULT '',
  QSYHHH      TEXT NOT NULL DEFAULT '',
  KHYHHH      TEXT NOT NULL DEFAULT '',
  JKZH        TEXT NOT NULL DEFAULT '',
  JKZHMC      TEXT NOT NULL DEFAULT '',
  SFXYZTDM    TEXT NOT NULL DEFAULT '',
  SFXYYZXX    TEXT NOT NULL DEFAULT '',
  SFXYYZTGRQ  TEXT NOT NULL DEFAULT '',
  PKBZ        TEXT NOT NULL DEFAULT '',
  SJTBSJ      TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS IX_QOR_SCJY_SFXY_NSR ON QOR_SCJY_SFXY (KJYWRID, NSRID);

-- Stored arrears: one row per declaration serial number of an agent.
CREATE TABLE IF NOT EXISTS QOR_SCJY_QSXX (
  KJYWRID     INTEGER NOT NULL,
  SBXH        TEXT NOT NULL DEFAULT '',
  YBTSKXH     TEXT NOT NULL DEFAULT '',
  SKSSSWJGDM  TEXT NOT NULL DEFAULT '',
  VERSION     TEXT NOT NULL DEFAULT '',
  ZNJ         REAL NOT NULL DEFAULT 0,
  YBTYE       REAL NOT NULL DEFAULT 0,
  UNIQUE (KJYWRID, SBXH)
);
-- An agent's arrears in rowid order, read in one pass by the payment load.
CREATE INDEX IF NOT EXISTS IX_QOR_SCJY_QSXX_AGENT ON QOR_SCJY_QSXX (KJYWRID);

-- Bank-side vouchers: inserted once per download and kept when voided; a voucher is
-- downloaded again when its row is missing, so no key.
CREATE TABLE IF NOT EXISTS QOR_SCJY_YHDJKPZXX (
  KJYWRID    INTEGER NOT NULL,
  YHDDZSPHM  TEXT NOT NULL DEFAULT '',
  JKPZXX     TEXT NOT NULL DEFAULT '',
  YBTSE      REAL NOT NULL DEFAULT 0,
  ZNJ        REAL NOT NULL DEFAULT 0,
  DYSJ       TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS IX_QOR_SCJY_YHDJKPZXX ON QOR_SCJY_YHDJKPZXX (KJYWRID, YHDDZSPHM);

-- Tax-payment certificates: one row per e-ticket number of an agent.
CREATE TABLE IF NOT EXISTS QOR_SCJY_WSZMXX (
  KJYWRID  INTEGER NOT NULL,
  DZSPHM   TEXT NOT NULL DEFAULT '',
  SBXH     TEXT NOT NULL DEFAULT '',
  WSZMXX   TEXT NOT NULL DEFAULT '',
  UNIQUE (KJYWRID, DZSPHM)
);

-- Withholding payment batches: one row per declaration of an agent. The key leads with
-- WYSBH so that the agent's load scans in insertion order; the dates default to a
-- readable date because the load converts them.
CREATE TABLE IF NOT EXISTS JKZB (
  KJYWRID  INTEGER NOT NULL,
  WYSBH    TEXT NOT NULL DEFAULT '',
  YZPZXH   TEXT NOT NULL DEFAULT '',
  SDYF     TEXT NOT NULL DEFAULT '',
  BBLB     TEXT NOT NULL DEFAULT '',
  DZSPHM   TEXT NOT NULL DEFAULT '',
  KKFHDM   TEXT NOT NULL DEFAULT '',
  KKFHMC   TEXT NOT NULL DEFAULT '',
  JKRQ     TEXT NOT NULL DEFAULT '1899-12-30',
  JKQX     TEXT NOT NULL DEFAULT '1899-12-30',
  JKXX     TEXT NOT NULL DEFAULT '',
  SFXYH    TEXT NOT NULL DEFAULT '',
  YBLSH    TEXT NOT NULL DEFAULT '',
  SJSE     REAL NOT NULL DEFAULT 0,
  SBXH     TEXT NOT NULL DEFAULT '',
  UNIQUE (WYSBH, KJYWRID)
);

-- Levy items of the batches; line numbers repeat (0 and -1 for unreadable ones), so no key.
CREATE TABLE IF NOT EXISTS JKMX (
  KJYWRID     INTEGER NOT NULL,
  YZPZXH      TEXT NOT NULL DEFAULT '',
  WYSBH       TEXT NOT NULL DEFAULT '',
  YZPZMXXH    INTEGER NOT NULL DEFAULT 0,
  YBTSE       REAL NOT NULL DEFAULT 0,
  SKGKDM      TEXT NOT NULL DEFAULT '',
  ZSSWJGDM    TEXT NOT NULL DEFAULT '',
  ZSPMDM      TEXT NOT NULL DEFAULT '',
  ZSPMMC      TEXT NOT NULL DEFAULT '',
  SL          REAL NOT NULL DEFAULT 0,
  SKSSQ_Q     TEXT NOT NULL DEFAULT '1899-12-30',
  SKSSQ_Z     TEXT NOT NULL DEFAULT '1899-12-30',
  JKQX        TEXT NOT NULL DEFAULT '1899-12-30',
  SJSE        REAL NOT NULL DEFAULT 0,
  ZNJ         REAL NOT NULL DEFAULT 0,
  ZNTS        REAL NOT NULL DEFAULT 0,
  VERSION     TEXT NOT NULL DEFAULT '',
  SKSSSWJGDM  TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS IX_JKMX_BATCH ON JKMX (KJYWRID, WYSBH);

-- Agreements of the withholding agent; all rows of an agent are replaced together.
CREATE TABLE IF NOT EXISTS SFXY (
  KJYWRID     INTEGER NOT NULL,
  SFXYDJUUID  TEXT NOT NULL DEFAULT '',
  DJXH        TEXT NOT NULL DEFAULT '',
  SKSSSWJGDM  TEXT NOT NULL DEFAULT '',
  SFXYH       TEXT NOT NULL DEFAULT '',
  YHHBDM      TEXT NOT NULL DEFAULT '',
  YHHBMC      TEXT NOT NULL DEFAULT '',
  YHYYWDDM    TEXT NOT NULL DEFAULT '',
  XZQHSZDM    TEXT NOT NULL DEFAULT '',
  QSYHHH      TEXT NOT NULL DEFAULT '',
  KHYHHH      TEXT NOT NULL DEFAULT '',
  JKZH        TEXT NOT NULL DEFAULT '',
  JKZHMC      TEXT NOT NULL DEFAULT '',
  SFXYZTDM    TEXT NOT NULL DEFAULT '',
  SFXYYZXX    TEXT NOT NULL DEFAULT '',
  SFXYYZTGRQ  TEXT NOT NULL DEFAULT '',
  PKBZ        TEXT NOT NULL DEFAULT '',
  SJTBSJ      TEXT NOT NULL DEFAULT '',
  GXSJ        TEXT NOT NULL DEFAULT '1899-12-30 00:00:00'
);
-- Not on GXSJ as well: the agent's load keeps rowid order.
CREATE INDEX IF NOT EXISTS IX_SFXY_AGENT ON SFXY (KJYWRID);

-- Withholding bank-side vouchers: inserted and deleted, never updated; the latest of a
-- declaration has the largest DYCS. Numbers may come back, so no key.
CREATE TABLE IF NOT EXISTS YHDJKPZXXB (
  KJYWRID   INTEGER NOT NULL,
  WYSBH     TEXT NOT NULL DEFAULT '',
  YHDZSPHM  TEXT NOT NULL DEFAULT '',
  DYCS      INTEGER NOT NULL DEFAULT 0,
  DYSJ      TEXT NOT NULL DEFAULT '',
  SJJE      REAL NOT NULL DEFAULT 0,
  JKPZXX    TEXT NOT NULL DEFAULT '',
  KHYHMC    TEXT NOT NULL DEFAULT '',
  FKRZH     TEXT NOT NULL DEFAULT '',
  FKRMC     TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS IX_YHDJKPZXXB_DECL ON YHDJKPZXXB (KJYWRID, WYSBH, DYCS);
CREATE INDEX IF NOT EXISTS IX_YHDJKPZXXB_NUM ON YHDJKPZXXB (YHDZSPHM);

-- The host's declarations of the withholding reports, one per declaration of an agent.
CREATE TABLE IF NOT EXISTS SBZB (
  KJYWRID       INTEGER NOT NULL,
  DJXH          TEXT NOT NULL DEFAULT '',
  WYSBH         TEXT NOT NULL DEFAULT '',
  BBLB          TEXT NOT NULL DEFAULT '',  -- SB0701, SB0702, SB0703, SB0636
  SDYF          TEXT NOT NULL DEFAULT '',  -- the form of JKZB.SDYF and the query bounds
  DECLARESTATE  INTEGER NOT NULL DEFAULT 0,
  REPORTSTATE   INTEGER NOT NULL DEFAULT 0,
  JKZT          INTEGER NOT NULL DEFAULT 0,
  JKXX          TEXT NOT NULL DEFAULT '',
  FLAGS         INTEGER NOT NULL DEFAULT 0,  -- value 2: a payment-result refresh is asked for
  DZSPHM        TEXT NOT NULL DEFAULT '',
  ISCLOUD       INTEGER NOT NULL DEFAULT 0,
  SBXH          TEXT NOT NULL DEFAULT '',
  ACTIVE        INTEGER NOT NULL DEFAULT 1,
  LASTUPDATE    TEXT NOT NULL DEFAULT '',
  UNIQUE (KJYWRID, WYSBH)
);
CREATE INDEX IF NOT EXISTS IX_SBZB_SDYF ON SBZB (KJYWRID, DJXH, SDYF);

-- Host settings by section and key (IUserSettings), kept across starts.
CREATE TABLE IF NOT EXISTS QOR_HOST_SETTINGS (
  SECTION  TEXT NOT NULL DEFAULT '',
  NAME     TEXT NOT NULL DEFAULT '',
  VALUE    TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (SECTION, NAME)
);
