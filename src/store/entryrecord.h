#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <vector>

// The in-memory copy of one collection record. Texts are UTF-8.
struct EntryRecord
{
    QByteArray a; // name or title
    QByteArray b; // children list of a category, address of a bookmark
    QByteArray c; // remark
    QByteArray d; // search key (record 2: recent-visits list)
    QByteArray e; // path from the root to the parent (record 1: navigation path)
    QByteArray f;
    qint32 g = 0;      // parent category
    qint32 number = 0; // record number; 0 once the record is freed
    qint32 h = 0;      // remembered list position
    qint32 i = 0;
    qint32 j = 0;  // image index; 0 marks a category
    qint32 k = 0;  // remembered top of the hover pointer
    bool m = false; // free record
    bool n = false; // picked up
    bool o = false; // large-icon mode

    bool isCategory() const { return j == 0; }
};

// Field letters in storage order, and their types.
namespace Fields {
inline constexpr const char *textFields[] = {"a", "b", "c", "d", "e", "f"};
inline constexpr const char *integerFields[] = {"g", "h", "i", "j", "k"};
inline constexpr const char *logicalFields[] = {"m", "n", "o"};
} // namespace Fields
