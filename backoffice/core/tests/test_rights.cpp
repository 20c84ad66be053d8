/*
 * Checks how rights on pseudo-modules decide whether price columns appear as numbers or as a mask.
 * One dataset and one grid serve three logins in turn, so each new login has to call the Apply
 * functions again before the displayed text is read.
 */
#include "rightsfixture.h"
#include "tavro/core/operatorpassword.h"

#include "tavro/core/loginstate.h"
#include "tavro/core/rights.h"
#include "tavro/widgets/datagrid.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::core;

namespace {

using RightsTest = coretest::RightsFixture;

TEST_P(RightsTest, PseudoModuleRightsAndPriceMasking)
{
    Dataset lines = coretest::datasetOf({QStringLiteral("GoodsCode"), QStringLiteral("CostPrice"), QStringLiteral("BRefPrice")},
                                        {{QStringLiteral("G1"), 12.5, 8.25}}, true);
    DataGrid grid;
    grid.setDataset(&lines);
    // Reads row 0 through the model's display role, so the checks see the formatted text and not
    // the stored number.
    const auto shown = [&](const char *field) {
        return grid.model()->data(grid.model()->index(0, grid.columnIndex(QString::fromLatin1(field))), Qt::DisplayRole).toString();
    };

    // Operator 01 holds CostPriceView but not BPriceView.
    loginOp1();
    EXPECT_TRUE(HasModuleRight(CostPriceViewModule));
    EXPECT_FALSE(HasModuleRight(BuyPriceViewModule));
    ApplyCostPriceView(grid, QStringLiteral("CostPrice"), QString(), QString());
    ApplyBuyPriceView(grid, QStringLiteral("BRefPrice"));
    EXPECT_EQ(shown("CostPrice"), QStringLiteral("12.5"));
    EXPECT_EQ(shown("BRefPrice"), PriceMaskedFormat);

    loginOp2();
    ApplyCostPriceView(grid, QStringLiteral("CostPrice"));
    EXPECT_EQ(shown("CostPrice"), QStringLiteral("******"));
    // Masking changes what is shown, never the value.
    EXPECT_DOUBLE_EQ(lines.value(0, QStringLiteral("CostPrice")).toDouble(), 12.5);

    loginAdmin();
    EXPECT_TRUE(HasModuleRight(SeeMonthMoneyModule));
    // Operator 01 left this column masked on the same grid, so the call must also lift a mask
    // already set.
    ApplyBuyPriceView(grid, QStringLiteral("BRefPrice"));
    EXPECT_EQ(shown("BRefPrice"), QStringLiteral("8.25"));
    // Another operator's pseudo-module right, asked by number.
    EXPECT_TRUE(HasModuleRight(QStringLiteral("01"), CostPriceViewModule));
    // 011 begins with the granted number 01, so this fails if operators are matched by prefix.
    EXPECT_FALSE(HasModuleRight(QStringLiteral("011"), CostPriceViewModule));
}

TAVRO_INSTANTIATE_ENGINES(RightsTest);

} // namespace
