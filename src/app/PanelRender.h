// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The panel drawn without anyone at the screen: `tabrino --render` writes the
// picture of one stop, `tabrino --sheet` a contact sheet of every stop of a
// route, for proofreading a route and for making pictures. No window is
// built: a fare board of its own, never shown, takes what a normal run's
// panel takes from the settings file and its panel view, and each stop is
// composed as a route set and its steps compose it (panel/StopFace,
// panel/PanelLook); nothing is played, spoken or saved.
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>

class FareBoard;
class Program;

namespace panelrender {

// A request the run refuses, with its message for the user.
struct Refusal {
    QString message;
};

// One route drawn stop by stop. Its route number is the file's name without
// .hy3, as the console would show the route that file holds.
class Renderer {
public:
    // The board as the start-up leaves the panel (its defaults, the settings
    // file read, the panel view's LED look), and the route file read as the
    // route set reads it, a path taken the Windows way when need be; Refusal
    // when it cannot be read or holds no stop.
    Renderer(Program& prog, const QString& routeFile);
    ~Renderer();
    int stopCount() const { return stopCount_; }
    // The route set from `section` (1 .. stops - 1, as the console accepts):
    // the reset, then the starting stop composed.
    void setRoute(int section);
    // The panel composed for `stop` (1 .. stops) and drawn as it then stands,
    // at ×1; a name that scrolls as its first pass fills the opening.
    QImage stopPicture(int stop);

private:
    void showStop(int n);

    Program& prog_;
    std::unique_ptr<FareBoard> board_;
    bool lateNight_ = false; // the console's late-night fare, as the settings file keeps it
    QString routeSetDate_;
    QString path_;
    QString routeNumber_;
    int stopCount_ = 0;
};

// --zoom: every pixel becomes factor × factor pixels.
QImage zoomed(const QImage& picture, int factor);

// The contact sheet: each stop's panel at half size, four in a row, each under
// a caption line with its stop number and name, left to right, top to bottom.
inline constexpr int kSheetColumns = 4;
inline constexpr int kSheetGap = 8;
inline constexpr int kSheetCaptionHeight = 20;
// A panel picture as the sheet shows it.
QImage sheetPanel(const QImage& panel);
QSize sheetSize(int stops);
// Where the panel of the stop at `index` (from 0) lies on the sheet.
QRect sheetPanelRect(int index);

// The image format an output path's suffix names: "png" for .png, "jpeg" for
// .jpg and .jpeg, "webp" for .webp (in any case); Refusal for any other
// suffix, or for one whose writer this Qt lacks.
QByteArray outputFormat(const QString& path);
// The picture at `path` in the format its suffix names, through the program's
// file writer: the old file, if any, stays whole when the writing fails.
// Refusal then.
void writePicture(const QImage& picture, const QString& path);

// The two command-line modes over their positional arguments; both return
// the exit status (0 written, 1 refused, 2 wrong use) and print refusals
// on stderr.
int runRender(Program& prog, const QStringList& args, const QString& zoom);
int runSheet(Program& prog, const QStringList& args);

// The command line asks for one of these modes, or for --video (they run on the offscreen platform).
bool wantsOffscreen(int argc, char** argv);

} // namespace panelrender
