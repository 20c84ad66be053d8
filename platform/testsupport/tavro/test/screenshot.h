#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

namespace tavro::test {

// Saves a picture of the widget as name.png in the folder TAVRO_SCREENSHOTS names, for a person to
// look at; without the variable a test run writes nothing.
inline void saveScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("TAVRO_SCREENSHOTS");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace tavro::test
