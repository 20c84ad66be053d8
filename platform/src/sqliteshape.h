#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

namespace tavro::sqliteshape {

// What the embedded engine's compiling of a text grows with, read from its words alone.
struct Shape {
    // The text's bytes with each WITH sub-query and view counted again, with all it names, for
    // every time it is named: the engine copies one into each place that names it before
    // compiling, so that sub-queries naming each other twice, a few levels deep, are copied
    // millions of times.
    qint64 expandedBytes = 0;
    // Window functions (each OVER): their compiling grows with their square.
    int windows = 0;
    // The tables and sub-queries each FROM joins, squared and added up: the planner weighs every
    // table against every other of its FROM.
    qint64 joinWeight = 0;
    // The comparisons that join them (in a FROM of two tables or more, its ON and WHERE), squared
    // and added up: the planner weighs each against every other.
    qint64 termWeight = 0;
};

// views: the views' texts' bytes by name in lower case, counted as a WITH sub-query of that name.
Shape measure(QByteArrayView text, const QHash<QByteArray, qint64> &views = {});

} // namespace tavro::sqliteshape
