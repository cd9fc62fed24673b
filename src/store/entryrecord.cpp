#include "store/entryrecord.h"

QByteArray fieldName(Field f)
{
    return QByteArray(1, fieldLetter(f));
}

QByteArray *textMember(EntryRecord &r, Field f)
{
    switch (f) {
    case Field::Title:
        return &r.title;
    case Field::AddressOrChildren:
        return &r.addressOrChildren;
    case Field::Remark:
        return &r.remark;
    case Field::SearchKey:
        return &r.searchKey;
    case Field::Path:
        return &r.path;
    case Field::SpareText:
        return &r.spareText;
    default:
        return nullptr;
    }
}

qint32 *integerMember(EntryRecord &r, Field f)
{
    switch (f) {
    case Field::Parent:
        return &r.parent;
    case Field::ListPosition:
        return &r.listPosition;
    case Field::SpareNumber:
        return &r.spareNumber;
    case Field::ImageIndex:
        return &r.imageIndex;
    case Field::HoverTop:
        return &r.hoverTop;
    default:
        return nullptr;
    }
}

bool *logicalMember(EntryRecord &r, Field f)
{
    switch (f) {
    case Field::IsFree:
        return &r.isFree;
    case Field::PickedUp:
        return &r.pickedUp;
    case Field::LargeIcons:
        return &r.largeIcons;
    default:
        return nullptr;
    }
}

const QByteArray *textMember(const EntryRecord &r, Field f)
{
    return textMember(const_cast<EntryRecord &>(r), f);
}

FieldValue storedValue(const EntryRecord &r, Field f)
{
    auto &record = const_cast<EntryRecord &>(r);
    switch (fieldKind(f)) {
    case FieldKind::Text:
        return FieldValue::text(*textMember(record, f));
    case FieldKind::Integer:
        return FieldValue::integer(*integerMember(record, f));
    case FieldKind::Logical:
        return FieldValue::logical(*logicalMember(record, f));
    }
    return {};
}
