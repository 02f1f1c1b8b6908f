#include "settings/SettingsRecord.h"

#include "core/Cp932.h"
#include "core/RtError.h"

#include <QtEndian>
#include <optional>

namespace settings {
namespace {

class Writer {
public:
    void i16(std::int16_t v)
    {
        char b[2];
        qToLittleEndian(v, b);
        out_.append(b, 2);
    }
    void i32(std::int32_t v)
    {
        char b[4];
        qToLittleEndian(v, b);
        out_.append(b, 4);
    }
    void colour(OleColor c) { i32(std::int32_t(c)); }
    void text(const QString& s)
    {
        const QByteArray bytes = cp932::fromUnicode(s);
        if (bytes.size() > 0xFFFF)
            throw RtError(rterr::Overflow);
        char b[2];
        qToLittleEndian(std::uint16_t(bytes.size()), b);
        out_.append(b, 2);
        out_.append(bytes);
    }
    QByteArray take() { return std::move(out_); }

private:
    QByteArray out_;
};

// Past the end of the bytes a field reads as nothing; a field cut off by the
// end counts as past it, and so does everything after it.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : in_(bytes) {}
    std::optional<std::int16_t> i16()
    {
        const char* p = take(2);
        return p ? std::optional(qFromLittleEndian<std::int16_t>(p)) : std::nullopt;
    }
    std::optional<std::int32_t> i32()
    {
        const char* p = take(4);
        return p ? std::optional(qFromLittleEndian<std::int32_t>(p)) : std::nullopt;
    }
    std::optional<QString> text()
    {
        const char* p = take(2);
        if (!p)
            return std::nullopt;
        const qsizetype n = qFromLittleEndian<std::uint16_t>(p);
        const char* bytes = take(n);
        if (!bytes)
            return std::nullopt;
        return cp932::decode(QByteArray(bytes, n)).text;
    }
    // Stores what was read and counts it; nothing read leaves `v` as it was.
    template <class T>
    void keep(T& v, std::optional<T> read)
    {
        if (read) {
            v = std::move(*read);
            ++fields_;
        }
    }
    int fields() const { return fields_; }

private:
    const char* take(qsizetype n)
    {
        if (in_.size() - pos_ < n) {
            pos_ = in_.size();
            return nullptr;
        }
        const char* p = in_.constData() + pos_;
        pos_ += n;
        return p;
    }

    const QByteArray& in_;
    qsizetype pos_ = 0;
    int fields_ = 0;
};

// One walk over the layout for both directions, so that the reader and the
// writer cannot disagree on the order of the fields.
template <class Io>
struct Fields;

template <>
struct Fields<Writer> {
    Writer& io;
    void i16(const std::int16_t& v) { io.i16(v); }
    void i32(const std::int32_t& v) { io.i32(v); }
    void colour(const OleColor& v) { io.colour(v); }
    void text(const QString& v) { io.text(v); }
};

template <>
struct Fields<Reader> {
    Reader& io;
    void i16(std::int16_t& v) { io.keep(v, io.i16()); }
    void i32(std::int32_t& v) { io.keep(v, io.i32()); }
    void colour(OleColor& v)
    {
        const std::optional<std::int32_t> c = io.i32();
        io.keep(v, c ? std::optional(OleColor(*c)) : std::nullopt);
    }
    void text(QString& v) { io.keep(v, io.text()); }
};

template <class F, class R>
void walk(F f, R& r)
{
    // 1. FolderInfo
    f.text(r.Folder.Text2[0]);
    f.text(r.Folder.Text2[1]);

    // 2. PanelInfo
    auto& pn = r.Panel;
    f.i16(pn.Check1);
    for (auto& c : pn.Command5)
        f.colour(c);
    f.i16(pn.Combo2);
    f.i16(pn.Check2);
    for (int i : {0, 1, 7, 6, 3, 2, 4, 5})
        f.i16(pn.Option3[size_t(i)]);
    for (auto& t : pn.txtSelectPanel)
        f.text(t);

    // 3. DegitColorInfo
    auto& dc = r.DegitColor;
    for (auto& c : dc.Command8)
        f.colour(c);
    f.i16(dc.Check3[0]);
    f.i16(dc.Combo4[0]);
    f.i16(dc.Check3[4]);
    f.i16(dc.Check3[1]);
    f.i16(dc.Combo4[1]);
    f.i16(dc.Check3[2]);
    f.i16(dc.Combo4[2]);
    f.i16(dc.Check3[3]);
    f.i16(dc.Combo4[4]);
    f.i16(dc.Combo4[3]);

    // 4. ChimeiInfo
    f.colour(r.Chimei.Command9[0]);
    f.colour(r.Chimei.Command9[1]);
    f.i16(r.Chimei.Combo3);
    f.i16(r.Chimei.Check4);

    // 5. SoundInfo
    auto& sd = r.Sound;
    f.text(sd.txtSelectSound[0]);
    f.text(sd.txtSelectSound[1]);
    f.i16(sd.Option2[0]);
    f.i16(sd.Option2[1]);
    f.i16(sd.Option6[0]);
    f.i16(sd.Option6[1]);
    f.text(sd.txtSelectSound[7]);
    f.i16(sd.Combo1);
    for (int i : {8, 9, 10})
        f.text(sd.txtSelectSound[size_t(i)]);
    f.i16(sd.Option2[2]);
    f.i16(sd.Option2[3]);
    f.i16(sd.Option7[0]);
    f.i16(sd.Option7[1]);
    for (int i : {3, 4, 5, 6})
        f.text(sd.txtSelectSound[size_t(i)]);

    // 6. PreviewInfo
    f.i16(r.Preview.chkUseSeiriPrev);
    f.text(r.Preview.txtSeiriPlgDir);
    for (auto& o : r.Preview.Option4)
        f.i16(o);
    f.text(r.Preview.Label10);

    // 7. CtrlDataInfo
    auto& cd = r.CtrlData;
    f.i16(cd.BackFrame);
    f.i32(cd.HScroll1[0]);
    f.i32(cd.HScroll1[1]);
    f.i16(cd.Check2);
    f.i16(cd.Check4);
    f.i32(cd.Left);
    f.i32(cd.Top);

    // 8. FormInfo
    f.i32(r.Form.Left);
    f.i32(r.Form.Top);

    // 9. CustColors
    for (auto& c : r.CustColors)
        f.colour(c);
}

template <class F, class R>
void walkCells(F f, R& r)
{
    for (auto& d : r.DegitSet) {
        f.i16(d.Shift);
        f.i16(d.ZeroMode);
        f.i16(d.FillZero);
    }
}

} // namespace

QByteArray writeRecord(const SettingsRecord& record)
{
    Writer w;
    walk(Fields<Writer>{w}, record);
    // 10. The cell count, always 24, then 11. the cells.
    w.i16(kCellCount);
    walkCells(Fields<Writer>{w}, record);
    return w.take();
}

ReadResult readRecord(const QByteArray& bytes, const SettingsRecord& base)
{
    ReadResult result{base};
    Reader r(bytes);
    Fields<Reader> f{r};
    walk(f, result.record);
    f.i16(result.record.CellCount); // kept for inspection only; exactly 24 cells follow
    walkCells(f, result.record);
    result.fields = r.fields();
    return result;
}

} // namespace settings
