#pragma once
// The panel window: the fare display itself, and the start-up window.
#include <QImage>
#include <QWidget>
#include <array>

class Program;

class Form1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 614;
    static constexpr int kHeight = 269;

    explicit Form1(Program& prog, QWidget* parent = nullptr);

    // Load handler: the start-up sequence of the whole program.
    void Form_Load();
    // The built-in defaults that stand until the settings file is read.
    void SetDefaultOption();
    // Every fare cell to the value 0.
    void ClearDegit();

    // The window's background picture, drawn from its top-left corner.
    const QImage& Picture() const { return picture_; }
    void setPicture(const QImage& picture);

    // Picture holders for backlight OFF, ON1 and ON2; never shown themselves.
    std::array<QImage, 3> imgRes{};

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Program& prog_;
    QImage picture_;
};
