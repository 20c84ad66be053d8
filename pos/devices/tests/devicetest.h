/*
 * Gives a device test a till of its own: SetUp makes a fresh folder, points TAVRO_HOME and the
 * till's settings path into it and collects the till's messages. These settings belong to the
 * whole process, so TearDown takes them back before the folder goes.
 */
#pragma once

#include "ptypair.h"

#include "tavro/pos/posdata.h"
#include "tavro/test/engines.h"

#include <QDir>
#include <QStringList>
#include <QUuid>
#include <gtest/gtest.h>

namespace tavro::test {

// A till's settings file in a scratch folder and the messages the devices gave.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = QDir(scratchFolder()).filePath(QStringLiteral("dev-") + QUuid::createUuid().toString(QUuid::Id128));
        QDir().mkpath(home + QStringLiteral("/SysFile"));
        qputenv("TAVRO_HOME", home.toUtf8());
        iniFile = home + QStringLiteral("/SysFile/QTSet.ini");
        pos::Till().strIniFile = iniFile;
        // The sink holds a pointer to this fixture, so TearDown has to replace it before the
        // fixture is destroyed.
        pos::setMessageSink([this](pos::MessageKind, const QString &, const QString &text) { messages << text; });
    }
    void TearDown() override
    {
        pos::setMessageSink({});
        pos::Till().strIniFile.clear();
        qunsetenv("TAVRO_HOME");
        QDir(home).removeRecursively();
    }
    QString home, iniFile;
    QStringList messages;
};

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace tavro::test
