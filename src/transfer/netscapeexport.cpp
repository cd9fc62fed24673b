#include "transfer/netscapeexport.h"

#include "artwork/artwork.h"
#include "store/iconlists.h"
#include "store/recordlists.h"
#include "transfer/netscapeimport.h"

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

void appendReference(QByteArray &out, char c)
{
    out += "&#" + QByteArray::number(int(uchar(c))) + ';';
}

// Text between tags. A carriage return would be read back as a line feed, so it goes as a reference.
void appendText(QByteArray &out, QByteArrayView text)
{
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\r':
            appendReference(out, c);
            break;
        default:
            out += c;
        }
    }
}

// A remark: an import drops the line break and indentation around a <DD>'s text, so white space at
// either end of the remark itself is written as references, which it keeps.
void appendRemark(QByteArray &out, QByteArrayView remark)
{
    qsizetype begin = 0;
    qsizetype end = remark.size();
    while (begin < end && isSpace(remark[begin]))
        appendReference(out, remark[begin++]);
    while (end > begin && isSpace(remark[end - 1]))
        --end;
    appendText(out, remark.sliced(begin, end - begin));
    for (qsizetype i = end; i < remark.size(); ++i)
        appendReference(out, remark[i]);
}

void appendAttribute(QByteArray &out, const char *name, QByteArrayView value)
{
    out += ' ';
    out += name;
    out += "=\"";
    for (char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\r':
        case '\n':
        case '\t':
            appendReference(out, c);
            break;
        default:
            out += c;
        }
    }
    out += '"';
}

QByteArray iconUri(const IconList &large, int j)
{
    if (j <= IconLists::PlainFrameIndex || j >= large.count())
        return {};
    const QImage picture = large.image(j);
    if (picture.isNull())
        return {};
    const QByteArray png = artwork::png(picture.copy(NetscapeImport::iconBox(IconLists::LargeSize)));
    return png.isEmpty() ? QByteArray() : "data:image/png;base64," + png.toBase64();
}

class Writer
{
public:
    Writer(const EntryTable &table, const IconList &large)
        : m_table(table), m_large(large), m_written(size_t(table.count()) + 1, 0)
    {
    }

    QByteArray &out() { return m_out; }

    // Writes the entries of category at depth, and below them every category they hold, once each.
    void writeTree(int category, int depth)
    {
        struct Level
        {
            QList<int> children;
            qsizetype next = 0;
        };
        std::vector<Level> stack{{RecordLists::childNumbers(m_table.at(category).addressOrChildren)}};
        while (!stack.empty()) {
            Level &level = stack.back();
            const int at = depth + int(stack.size()) - 1;
            if (level.next == level.children.size()) {
                stack.pop_back();
                if (!stack.empty())
                    closeList(at - 1);
                continue;
            }
            const int n = level.children.at(level.next++);
            if (!shown(n))
                continue;
            const EntryRecord &r = m_table.at(n);
            m_written[size_t(n)] = 1;
            if (!r.isCategory()) {
                writeBookmark(r, at);
                continue;
            }
            openFolder(r.title, at);
            stack.push_back({RecordLists::childNumbers(r.addressOrChildren)});
        }
    }

    // Whether record n is an entry to write: live, not held, and not written already (a damaged list
    // naming it twice, or a loop back to a category on the way).
    bool shown(int n) const
    {
        if (!m_table.contains(n) || n <= FixedRecords::Count || m_written[size_t(n)])
            return false;
        const EntryRecord &r = m_table.at(n);
        return !r.isFree && !r.pickedUp && r.number != 0;
    }

    void openFolder(QByteArrayView title, int depth)
    {
        indent(depth);
        m_out += "<DT><H3>";
        appendText(m_out, title);
        m_out += "</H3>\n";
        indent(depth);
        m_out += "<DL><p>\n";
    }

    void closeList(int depth)
    {
        indent(depth);
        m_out += "</DL><p>\n";
    }

private:
    void indent(int depth) { m_out.append(qsizetype(4) * depth, ' '); }

    void writeBookmark(const EntryRecord &r, int depth)
    {
        indent(depth);
        m_out += "<DT><A";
        appendAttribute(m_out, "HREF", r.addressOrChildren);
        if (const QByteArray icon = iconUri(m_large, r.imageIndex); !icon.isEmpty())
            appendAttribute(m_out, "ICON", icon);
        m_out += '>';
        appendText(m_out, r.title);
        m_out += "</A>\n";
        if (!r.remark.isEmpty()) {
            indent(depth);
            m_out += "<DD>";
            appendRemark(m_out, r.remark);
            m_out += '\n';
        }
    }

    const EntryTable &m_table;
    const IconList &m_large;
    std::vector<char> m_written;
    QByteArray m_out;
};

} // namespace

namespace NetscapeExport {

QByteArray write(const EntryTable &table, const IconList &large)
{
    Writer writer(table, large);
    QByteArray &out = writer.out();
    const QByteArray title = table.contains(FixedRecords::Root) ? table.at(FixedRecords::Root).title : QByteArray();
    out += "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
           "<!-- This is an automatically generated file.\n"
           "     It will be read and overwritten.\n"
           "     DO NOT EDIT! -->\n"
           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
           "<TITLE>";
    appendText(out, title);
    out += "</TITLE>\n<H1>";
    appendText(out, title);
    out += "</H1>\n<DL><p>\n";
    if (table.contains(FixedRecords::Root))
        writer.writeTree(FixedRecords::Root, 1);
    if (table.contains(FixedRecords::NewItems)) {
        const QList<int> newItems = RecordLists::childNumbers(table.at(FixedRecords::NewItems).addressOrChildren);
        if (std::any_of(newItems.begin(), newItems.end(), [&writer](int n) { return writer.shown(n); })) {
            writer.openFolder(NewItemsFolder, 1);
            writer.writeTree(FixedRecords::NewItems, 2);
            writer.closeList(1);
        }
    }
    out += "</DL><p>\n";
    return out;
}

} // namespace NetscapeExport
