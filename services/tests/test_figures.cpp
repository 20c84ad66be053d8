#include "tavro/services/figures.h"

#include "tavro/platform/usererror.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace tavro;
using namespace tavro::services;

// One table of figures through the one check: texts as typed or read from files, and numbers as
// an engine holds them.
TEST(Figures, OneCheckForEveryFigure)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        QVariant value;
        const char *fault;  // "" when accepted
    };
    const QList<Case> cases = {
        {QStringLiteral("68"), ""},
        {QStringLiteral(" -12.5 "), ""},
        {QStringLiteral("99999999"), ""},
        {QStringLiteral("-99999999"), ""},
        {QStringLiteral(""), ""},
        {QVariant(), ""},
        {99999999.0, ""},
        {QStringLiteral("abc"), "第2行“原价”的值“abc”不是有效的数字！"},
        {QStringLiteral("NaN"), "第2行“原价”的值“NaN”不是有效的数字！"},
        {QStringLiteral("inf"), "第2行“原价”的值“inf”不是有效的数字！"},
        {QStringLiteral("1e999"), "第2行“原价”的值“1e999”不是有效的数字！"},
        {QStringLiteral("1e20"), "第2行“原价”的值“1e20”超出了范围，不能超过99999999！"},
        {QStringLiteral("100000000"), "第2行“原价”的值“100000000”超出了范围，不能超过99999999！"},
        {QStringLiteral("-100000000"), "第2行“原价”的值“-100000000”超出了范围，不能超过99999999！"},
        {1e20, "第2行“原价”的值“1e+20”超出了范围，不能超过99999999！"},
        {nan, "第2行“原价”的值“nan”不是有效的数字！"},
        {-inf, "第2行“原价”的值“-inf”不是有效的数字！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(FigureFault(QStringLiteral("原价"), c.value, QStringLiteral("第2行")), QString::fromUtf8(c.fault));
        if (c.value.typeId() != QMetaType::QString)
            continue;
        if (*c.fault) {
            try {
                ParseFigure(c.value.toString(), QStringLiteral("原价"), QStringLiteral("第2行"));
                ADD_FAILURE() << "accepted";
            } catch (const UserError &e) {
                EXPECT_EQ(e.text(), QString::fromUtf8(c.fault));
            }
        } else {
            const QString t = c.value.toString().trimmed();
            EXPECT_EQ(ParseFigure(c.value.toString(), QStringLiteral("原价"), QStringLiteral("第2行")), t.isEmpty() ? 0.0 : t.toDouble());
        }
    }
    EXPECT_FALSE(IsValidFigure(nan));
    EXPECT_TRUE(IsValidFigure(-kMaxFigure));
}

// A figure typed by hand is checked as typed: what is no plain decimal is no number, whatever
// toDouble would make of it, and the field's own range and places follow the figure range.
TEST(Figures, TypedFiguresAreCheckedAsTypedAndWithinTheirField)
{
    const FigureRange money{0, kMaxFigure, false, 2};
    const FigureRange discount{0, 100, true, 2};
    struct Case {
        const char *text;
        FigureRange range;
        const char *fault;  // "" when accepted
        double value;
    };
    const Case cases[] = {
        {"12.5", money, "", 12.5},
        {" 0 ", money, "", 0},
        {"", money, "", 0},
        {".5", money, "", 0.5},
        {"-12", {}, "", -12},
        {"1e20", money, "“金额”的值“1e20”不是有效的数字！", 0},
        {"1e3", {}, "“金额”的值“1e3”不是有效的数字！", 0},
        {"12,5", money, "“金额”的值“12,5”不是有效的数字！", 0},
        {"0x10", money, "“金额”的值“0x10”不是有效的数字！", 0},
        {"inf", money, "“金额”的值“inf”不是有效的数字！", 0},
        {"-", money, "“金额”的值“-”不是有效的数字！", 0},
        {"99999999999", {}, "“金额”的值“99999999999”超出了范围，不能超过99999999！", 0},
        {"-5", money, "“金额”的值“-5”不能小于0！", 0},
        {"0", discount, "“金额”的值“0”必须大于0！", 0},
        {"100.5", discount, "“金额”的值“100.5”不能大于100！", 0},
        {"1.005", money, "“金额”的值“1.005”最多只能有2位小数！", 0},
        {"100", discount, "", 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        double value = -1;
        EXPECT_EQ(TypedFigureFault(QStringLiteral("金额"), QString::fromUtf8(c.text), value, c.range), QString::fromUtf8(c.fault));
        EXPECT_EQ(value, c.value);
    }
}

// A number a routine is given passes the same bounds as a typed one.
TEST(Figures, GivenFiguresPassTheFieldsBoundsToo)
{
    const struct {
        double value;
        FigureRange range;
        const char *fault;
    } cases[] = {
        {200, {0}, ""},
        {-5, {0}, "“钱箱金额”的值“-5”不能小于0！"},
        {1e20, {0}, "“钱箱金额”的值“1e+20”超出了范围，不能超过99999999！"},
        {std::numeric_limits<double>::quiet_NaN(), {0}, "“钱箱金额”的值“nan”不是有效的数字！"},
        {0, {0, 100, true}, "“钱箱金额”的值“0”必须大于0！"},
        {100.5, {0, 100, true}, "“钱箱金额”的值“100.5”不能大于100！"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FigureRangeFault(QStringLiteral("钱箱金额"), c.value, c.range), QString::fromUtf8(c.fault)) << c.value;
}

// A quantity worked out from others is held to the quantity places: the nearest figure of four
// places, the double a person typing it gets, never a hair off it, and never -0.
TEST(Figures, DerivedQuantitiesAreHeldToTheQuantityPlaces)
{
    const struct {
        double worked, held;
    } cases[] = {
        {25 * (1.0 / 12) / (1.0 / 12), 25},  // 24.999999999999996: 25 pieces in boxes of 12 and back
        {0.3 / (1.0 / 10), 3},              // 2.9999999999999996: 0.3 boxes of 10
        {0.1 + 0.2, 0.3},
        {2.0833333333 * 12, 25},
        {1.23456, 1.2346},
        {-1.23455000001, -1.2346},
        {0.00004, 0},
        {-0.00004, 0},
        {kMaxFigure, kMaxFigure},
        {-99999999.99994, -99999999.9999},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::number(c.worked, 'g', 17).toStdString());
        EXPECT_EQ(RoundQuantity(c.worked), c.held);
        EXPECT_FALSE(std::signbit(RoundQuantity(c.worked)) && c.held == 0);
        EXPECT_EQ(RoundQuantity(RoundQuantity(c.worked)), RoundQuantity(c.worked));
    }
}
