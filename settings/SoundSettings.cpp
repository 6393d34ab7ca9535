#include "settings/SoundSettings.h"

#include "playback/MidiInChoice.h"
#include "playback/MidiOutChoice.h"

#include <QFile>
#include <QSettings>
#include <algorithm>

namespace {

const QString kKeyOutput = QStringLiteral("sound/output");
const QString kKeySoundFont = QStringLiteral("sound/soundfont");
const QString kKeyVolume = QStringLiteral("sound/volume");
const QString kKeyInput = QStringLiteral("sound/input");
const QString kKeyEcho = QStringLiteral("sound/echo");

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
    options.m_strInput = settings.value(kKeyInput).toString().toStdString();
    options.m_bEcho = settings.value(kKeyEcho, true).toBool();
    return options;
}

void SaveSoundSettings(const MidiOutOptions& options) {
    QSettings settings;
    settings.setValue(kKeyOutput, IsSynthPort(options.m_strPort)
                                      ? QStringLiteral("synth")
                                      : QString::fromStdString(options.m_strPort));
    settings.setValue(kKeySoundFont, QFile::decodeName(options.m_strSoundFont.c_str()));
    settings.setValue(kKeyVolume, options.m_nVolume);
    settings.setValue(kKeyInput, QString::fromStdString(ChosenMidiInput(options.m_strInput)));
    settings.setValue(kKeyEcho, options.m_bEcho);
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
