// SPDX-License-Identifier: GPL-3.0-or-later
// Linked the program's way (tabrino_program): decodes through whichever
// audio module $TABRINO_AUDIO_MODULE names, as the program would.
//   module_decode_probe FILE wav|mp3|mid   prints "<samples> <sum> <error>"
//   module_decode_probe --speech TEXT      prints "<mixed samples> <rate>"
#include "sound/SoundDecode.h"
#include "sound/SpeechEngine.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    QTextStream out(stdout);
    if (args[1] == QLatin1String("--speech")) {
        int rate = 0;
        const QByteArray pcm = speech::synthesize(args[2], &rate);
        out << sound::toMixFormat(pcm, rate, 1).size() << ' ' << rate << '\n';
        return 0;
    }
    const sound::DeviceType type = args[2] == QLatin1String("wav")   ? sound::DeviceType::WaveAudio
                                   : args[2] == QLatin1String("mid") ? sound::DeviceType::Sequencer
                                                                     : sound::DeviceType::MpegVideo;
    QString error;
    const std::vector<std::int16_t> samples = sound::decodeSound(args[1], type, &error);
    qint64 sum = 0;
    for (std::int16_t s : samples)
        sum += s;
    out << samples.size() << ' ' << sum << ' ' << error << '\n';
    return 0;
}
