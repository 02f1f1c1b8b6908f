// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/SettingsRecord.h"

#include "formats/Cp932.h"
#include "formats/RtError.h"

#include <QtEndian>
#include <optional>

namespace settings {
namespace {

// Turns a SettingsRecord into bytes and back with one shared list of fields. walk and walkCells
// name the fields in file order, and a Fields adapter hands each one to a Writer, which appends
// it, or to a Reader, which takes it from the front of the remaining bytes. The cell count passes
// between the two walks in both directions. Fields carry no tag, so a field is known by its place
// alone, and moving or inserting a call shifts whatever follows it in files already saved.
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
        // The limit applies to encoded bytes, not characters: two kanji of two bytes each are
        // stored with a count of 4. Checking before the append keeps a count that would wrap at
        // 65536 out of the output.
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
    // Keeps a reference, not a copy, so the byte array must outlive the Reader.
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
        // Read as unsigned, since a signed count above 32767 would turn negative and slip past the
        // length test in take.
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
        // An empty optional changes neither `v` nor the count, so fields() tells how far into the
        // layout the bytes reached.
        if (read) {
            v = std::move(*read);
            ++fields_;
        }
    }
    int fields() const { return fields_; }

private:
    const char* take(qsizetype n)
    {
        // Jumping to the end makes the shortage permanent: with 3 bytes left, a failed 4-byte read
        // must not let a later short pick up 2 of them. A length of 0 still succeeds at the very
        // end, so an empty last text counts as read.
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

// Takes const references because writeRecord walks a const record; the Reader's version needs
// mutable ones.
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
        // The conversion stays inside the optional, so a missing colour does not overwrite `v`.
        const std::optional<std::int32_t> c = io.i32();
        io.keep(v, c ? std::optional(OleColor(*c)) : std::nullopt);
    }
    void text(QString& v) { io.keep(v, io.text()); }
};

// R is deduced as const or mutable, which lets one body serve both directions. A field added here
// must also raise the 70 in kFieldCount, or complete() turns false for whole records.
template <class F, class R>
void walk(F f, R& r)
{
    // 1. Folders
    f.text(r.folders.routeFolder);
    f.text(r.folders.announcementFolder);

    // 2. Labels and panel pictures
    auto& pn = r.panel;
    f.i16(pn.autoTicketLabels);
    for (auto& c : pn.labelColours)
        f.colour(c);
    f.i16(pn.labelScheme);
    f.i16(pn.zeroPadLabels);
    f.i16(pn.autoPictures);
    f.i16(pn.perStatePictures);
    f.i16(pn.offBuiltInPicture);
    f.i16(pn.offUserPicture);
    f.i16(pn.on1BuiltInPicture);
    f.i16(pn.on1UserPicture);
    f.i16(pn.on2BuiltInPicture);
    f.i16(pn.on2UserPicture);
    for (auto& t : pn.picturePaths)
        f.text(t);

    // 3. Digits
    auto& dg = r.digits;
    f.colour(dg.backColour);
    f.colour(dg.unlitColour);
    f.colour(dg.litColour);
    f.i16(dg.showStopNumber);
    f.i16(dg.stopNumberCell);
    f.i16(dg.countStopsFromZero);
    f.i16(dg.showTicketNumber);
    f.i16(dg.ticketNumberCell);
    f.i16(dg.showRouteNumber);
    f.i16(dg.routeNumberCell);
    f.i16(dg.showColumnValue);
    f.i16(dg.valueColumn);
    f.i16(dg.columnValueCell);

    // 4. Stop-name strip
    f.colour(r.strip.backColour);
    f.colour(r.strip.litColour);
    f.i16(r.strip.fontMode);
    f.i16(r.strip.bold);

    // 5. Sounds
    auto& sd = r.sounds;
    f.text(sd.routeSet);
    f.text(sd.reset);
    f.i16(sd.stepAlways);
    f.i16(sd.stepByColumn);
    f.i16(sd.stepWaits);
    f.i16(sd.stepOverlaps);
    // The step sounds come before the pre-announcement ones, unlike the member order in SoundInfo;
    // the file follows the calls.
    f.text(sd.step);
    f.i16(sd.stepColumn);
    for (auto& t : sd.stepByValue)
        f.text(t);
    f.i16(sd.preAnnouncementAlways);
    f.i16(sd.preAnnouncementByFlagChosen);
    f.i16(sd.preAnnouncementWaits);
    f.i16(sd.preAnnouncementOverlaps);
    f.text(sd.preAnnouncement);
    for (auto& t : sd.preAnnouncementByFlag)
        f.text(t);

    // 6. Ticket preview
    auto& tp = r.ticketPreview;
    f.i16(tp.enabled);
    f.text(tp.pluginPath);
    f.i16(tp.systemDate);
    f.i16(tp.routeSetDate);
    f.i16(tp.fixedDate);
    f.text(tp.fixedDateText);

    // 7. Console
    auto& cs = r.console;
    f.i16(cs.backPanel);
    f.i32(cs.scrollSpeed);
    f.i32(cs.scrollPause);
    f.i16(cs.lateNightFare);
    f.i16(cs.previewOpen);
    f.i32(cs.left);
    f.i32(cs.top);

    // 8. Panel window
    f.i32(r.panelPosition.left);
    f.i32(r.panelPosition.top);

    // 9. The colour chooser's custom colours
    for (auto& c : r.customColours)
        f.colour(c);
}

// Kept apart from walk because the count before the cells is handled differently when writing and
// reading.
template <class F, class R>
void walkCells(F f, R& r)
{
    for (auto& d : r.cells) {
        f.i16(d.shift);
        f.i16(d.zeroMode);
        f.i16(d.fillZero);
    }
}

} // namespace

// record.cellCount is ignored, so a record read with another count is written back with 24. An
// overflowing text throws out of the walk and no bytes are returned.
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
    // Starting from a copy of `base` is what gives unread fields their fallback values.
    ReadResult result{base};
    Reader r(bytes);
    // `f` is passed by value to both walks, but its copies refer to the same `r`, so the second
    // continues where the first stopped.
    Fields<Reader> f{r};
    walk(f, result.record);
    f.i16(result.record.cellCount); // kept for inspection only; exactly 24 cells follow
    walkCells(f, result.record);
    result.fields = r.fields();
    return result;
}

} // namespace settings
