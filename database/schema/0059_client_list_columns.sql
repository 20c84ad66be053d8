-- The client list named every column of JBClient, the web-shop member's password among them, which
-- no operator's text may read: it now names the columns the list and its editor use. A set whose
-- text is still the one shipped before takes the new one; a text an operator changed stays theirs.
UPDATE XTSqlData SET DataSql=
'SELECT a.ClientNo, a.ClientCode, a.ClientName, a.TypeNo, a.EmployeeNo, a.LegMan, a.ClientLevelNo, a.TelePhone, a.Fax, a.LinkMan,
  a.MobilePhone, a.PostNo, a.Email, a.Address, a.SendAddress, a.Url, a.Memo, a.PinyinCode, a.SDayMax, a.SAmountMax, a.PriceLevel,
  a.AccounType, a.BankNo, a.BankAccount, a.PreAmount, a.SaleCount, a.SaleAmount, a.SplusAmount, a.NeedRecive, a.AdvanceAmount,
  a.KHSoureceNo, a.KHStatusNo, a.CreditNo, a.ClientKindNo, a.IndustryNo, a.Demand, a.NewFlag, a.StopFlag, a.OperatorRight,
  a.B2CUserId, b.TypeName, b.AutoCode, c.EmployeeName, d.LevelName
FROM JBClient a
LEFT JOIN JBClientType b ON a.TypeNo = b.TypeNo
LEFT JOIN JBEmployee c ON a.EmployeeNo = c.EmployeeNo
LEFT JOIN JBClientLevel d ON a.ClientLevelNo = d.ClientLevelNo
WHERE %s
ORDER BY a.ClientCode'
WHERE DataNo='SQLClient' AND DataSql=
'SELECT a.*, b.TypeName, b.AutoCode, c.EmployeeName, d.LevelName
FROM JBClient a
LEFT JOIN JBClientType b ON a.TypeNo = b.TypeNo
LEFT JOIN JBEmployee c ON a.EmployeeNo = c.EmployeeNo
LEFT JOIN JBClientLevel d ON a.ClientLevelNo = d.ClientLevelNo
WHERE %s
ORDER BY a.ClientCode';
