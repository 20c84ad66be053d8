#pragma once

// Rows the goods tests share: two colours in group G1, two sizes in group H1.

#include "tavro/platform/connection.h"

#include <QString>

namespace tavro::goodstest {

inline void addColourSizeGroups(Connection &db)
{
    db.exec(QStringLiteral("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES ('C1', '01', '红'), ('C2', '02', '蓝')"));
    db.exec(QStringLiteral("INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES ('S1', '38', '38码'), ('S2', '39', '39码')"));
    db.exec(QStringLiteral("INSERT INTO JBCGroup (CGroupNo, CGroupName) VALUES ('G1', '常用色')"));
    db.exec(QStringLiteral("INSERT INTO JBCGroupDetail (CGroupNo, ColorNo) VALUES ('G1', 'C1'), ('G1', 'C2')"));
    db.exec(QStringLiteral("INSERT INTO JBSGroup (SGroupNo, SGroupName) VALUES ('H1', '鞋码')"));
    db.exec(QStringLiteral("INSERT INTO JBSGroupDetail (SGroupNo, SizeNo) VALUES ('H1', 'S1'), ('H1', 'S2')"));
}

} // namespace tavro::goodstest
