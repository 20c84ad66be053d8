#pragma once

#include <QByteArray>
#include <QStringDecoder>
#include <QVariant>
#include <QVector>
#include <vector>

namespace tavro {

// Room for packed rows (and the rows of a read themselves): blocks that only grow, so that a large
// read costs a few large allocations rather than one per row. Rows point into it; it lives as
// long as any of them.
class PackedStore {
public:
    PackedStore() = default;
    PackedStore(const PackedStore &) = delete;
    PackedStore &operator=(const PackedStore &) = delete;
    ~PackedStore();
    void *allocate(qsizetype size);          // eight-byte aligned
    const char *keep(const char *bytes, qsizetype size);

private:
    struct Block {
        void *at = nullptr;
        bool huge;
    };
    std::vector<Block> m_blocks;
    char *m_at = nullptr;
    qsizetype m_left = 0;
    qsizetype m_next = 4096;
};

// The values of one row as read, packed into one block of a store: a tag and an eight-byte slot
// per column, texts after the slots (a byte a character when plain ASCII, else UTF-16). Values
// come back as the variants they were packed from (type and null-ness included). Immutable once
// written; valid while its store lives.
class PackedRow {
public:
    PackedRow() = default;

    int size() const;
    bool isEmpty() const { return m_data == nullptr; }
    QVariant value(int column) const;        // a null variant beyond the packed columns
    // As value(), but a UTF-16 text refers to the packed row instead of copying it: for
    // comparisons that end before the row's store can go (sorting, filtering, locating).
    QVariant peek(int column) const;
    bool isNull(int column) const;
    QMetaType metaType(int column) const;    // of the packed value, nulls included

private:
    friend class PackedRowWriter;
    QVariant get(int column, bool copyText) const;
    const char *m_data = nullptr;
    QVector<QVariant> m_others;              // values of types the slots do not hold
};

// Packs rows one at a time: begin(), one call per column in order, finish() into a store. The
// writer keeps its buffer between rows.
class PackedRowWriter {
public:
    void begin(int columns);
    void null(QMetaType type = QMetaType());
    void boolean(bool v);
    void int32(int v);
    void int64(qint64 v);
    void uint64(quint64 v);
    void real(double v);
    void utf8(const char *text, qsizetype bytes);
    void text(QStringView text);
    void variant(const QVariant &v);         // any value; kinds without a slot are kept aside
    PackedRow finish(PackedStore &store);

private:
    char *slot(quint8 tag);
    QByteArray m_buf;
    QVector<QVariant> m_others;
    qsizetype m_textEnd = 0;
    int m_columns = 0;
    int m_next = 0;
    QStringDecoder m_utf8{QStringDecoder::Utf8};
};

} // namespace tavro
