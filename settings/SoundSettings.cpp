#include "settings/SoundSettings.h"

#include "playback/MidiOutChoice.h"

#include <QFile>
#include <QSettings>
#include <algorithm>

namespace {

const QString kKeyOutput = QStringLiteral("sound/output");
const QString kKeySoundFont = QStringLiteral("sound/soundfont");
const QString kKeyVolume = QStringLiteral("sound/volume");

} // namespace

MidiOutOptions LoadSoundSettings() {
    const QSettings settings;
    MidiOutOptions options;
    const QString output = settings.value(kKeyOutput).toString();
    options.m_strPort = output == QLatin1String("synth") ? std::string() : output.toStdString();
    options.m_strSoundFont =
        QFile::encodeName(settings.value(kKeySoundFont).toString()).toStdString();
    bool bOk = false;
    const int nVolume = settings.value(kKeyVolume).toInt(&bOk);
    options.m_nVolume =
        bOk ? std::clamp(nVolume, kMinSynthVolume, kMaxSynthVolume) : kDefaultSynthVolume;
    return options;
}

void SaveSoundSettings(const MidiOutOptions& options) {
    QSettings settings;
    settings.setValue(kKeyOutput, IsSynthPort(options.m_strPort)
                                      ? QStringLiteral("synth")
                                      : QString::fromStdString(options.m_strPort));
    settings.setValue(kKeySoundFont, QFile::decodeName(options.m_strSoundFont.c_str()));
    settings.setValue(kKeyVolume, options.m_nVolume);
    settings.sync();
}

void ApplySoundSettings() {
    SetProgramMidiOutOptions(
        EffectiveMidiOutOptions(LoadSoundSettings(), CommandLineMidiOutOptions()));
}

void RememberMidiOutChoice(const MidiOutOptions& chosen) {
    SaveSoundSettings(
        MidiOutOptionsToStore(LoadSoundSettings(), CommandLineMidiOutOptions(), chosen));
}
