-- Every possible recipient of an SMS broadcast: members (TypeCode 1), employees (2), clients (3)
-- and suppliers (4). CardNo is the recipient's key, AutoCode the path of its department, client
-- type or supplier type; a mobile number is preferred where a recipient keeps two numbers.
CREATE VIEW V_Msg AS
    SELECT a.CardNo, 1 AS TypeCode, a.CardsCode, a.HolderNAme, a.BirhtDate, a.Telephone, CAST(NULL AS VARCHAR(200)) AS AutoCode
    FROM QTCards a
    WHERE COALESCE(a.StopFlag, 0) = 0
    UNION ALL
    SELECT e.EmployeeNo, 2, e.EmployeeCode, e.EmployeeName, e.BirthDay, COALESCE(NULLIF(e.MobilePhone, ''), e.Telephoe), d.AutoCode
    FROM JBEmployee e
    LEFT JOIN JBDepartMent d ON d.DepartmentNo = e.DepartmentNo
    WHERE COALESCE(e.StopFlag, 0) = 0
    UNION ALL
    SELECT c.ClientNo, 3, c.ClientCode, c.ClientName, NULL, COALESCE(NULLIF(c.MobilePhone, ''), c.TelePhone), t.AutoCode
    FROM JBClient c
    LEFT JOIN JBClientType t ON t.TypeNo = c.TypeNo
    WHERE COALESCE(c.StopFlag, 0) = 0
    UNION ALL
    SELECT s.SupplierNo, 4, s.SupplierCode, s.SupplierName, NULL, COALESCE(NULLIF(s.MobilePhone, ''), s.TelePhone), p.AutoCode
    FROM JBSupplier s
    LEFT JOIN JBSupplierType p ON p.SupplierTypeNo = s.SupplierTypeNo
    WHERE COALESCE(s.StopFlag, 0) = 0;
