#include <gtest/gtest.h>
#include <QApplication>

#include "tavro/test/engines.h"

// ctest's SKIP_RETURN_CODE for the test entries (see tavro-test-groups.cmake).
constexpr int kAllSkipped = 77;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    tavro::test::releaseProcessDatabase();
    // A run whose every case skipped itself (an engine or a device not here) answers the skip code
    // that ctest reports as skipped; a failure always answers as a failure.
    const ::testing::UnitTest &u = *::testing::UnitTest::GetInstance();
    if (rc == 0 && u.failed_test_count() == 0 && u.successful_test_count() == 0 && u.skipped_test_count() > 0)
        return kAllSkipped;
    return rc;
}
