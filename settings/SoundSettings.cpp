/*
 * Reads and writes the sound choice through QSettings under five keys, and joins it with the
 * command line. StartupMidiOutOptions loads the stored values, collecting a line for each one not
 * taken as stored, and lets EffectiveMidiOutOptions put the command line's options over them.
 * RememberMidiOutChoice reloads what is stored and passes it, the command line and the new choice
 * to MidiOutOptionsToStore before saving. The output key holds the word "synth" in place of the
 * synthesizer's port, in both directions.
 */
#include "settings/SoundSettings.h"

#include "playback/MidiInChoice.h"
#include "playback/MidiOutChoice.h"
#include "texts/Texts.h"

#include <QFile>
#include <QSettings>
#include <algorithm>
#include <climits>
#include <ostream>

namespace {

const QString kKeyOutput = QStringLiteral("sound/output");
const QString kKeySoundFont = QStringLiteral("sound/soundfont");
const QString kKeyVolume = QStringLiteral("sound/volume");
const QString kKeyInput = QStringLiteral("sound/input");
const QString kKeyEcho = QStringLiteral("sound/echo");

} // namespace

MidiOutOptions LoadSoundSettings(std::vector<std::string>* pProblems) {
    const QSettings settings;
    MidiOutOptions options;
    // A value no path or port name can reach is refused before it is used anywhere.
    auto text = [&](const QString& key) {
        const QString value = settings.value(key).toString();
        const QByteArray bytes = QFile::encodeName(value);
        // The limit counts bytes in the file-system encoding from QFile::encodeName, not
        // characters, so a value of many multibyte characters can be refused though it has fewer
        // than PATH_MAX characters.
        if (bytes.size() < PATH_MAX) {
            return bytes.toStdString();
        }
        if (pProblems) {
            pProblems->push_back(FormatText(TextId::SettingTooLongFormat,
                                            {key.toStdString(), std::to_string(bytes.size())}));
        }
        return std::string();
    };
    const std::string strOutput = text(kKeyOutput);
    // A stored "synth" becomes an empty port name; SaveSoundSettings writes "synth" for any port
    // IsSynthPort accepts, so the two meet at that word.
    options.m_strPort = strOutput == "synth" ? std::string() : strOutput;
    options.m_strSoundFont = text(kKeySoundFont);
    bool bOk = false;
    // A missing or non-numeric volume leaves bOk false and gives kDefaultSynthVolume without a
    // report; only a number outside kMinSynthVolume..kMaxSynthVolume is clamped and reported
    // below.
    const int nVolume = settings.value(kKeyVolume).toInt(&bOk);
    options.m_nVolume =
        bOk ? std::clamp(nVolume, kMinSynthVolume, kMaxSynthVolume) : kDefaultSynthVolume;
    // The input skips the length check that the output and SoundFont pass through.
    options.m_strInput = settings.value(kKeyInput).toString().toStdString();
    // Echo is on when the key is absent.
    options.m_bEcho = settings.value(kKeyEcho, true).toBool();
    if (bOk && nVolume != options.m_nVolume && pProblems) {
        pProblems->push_back(
            FormatText(TextId::SettingVolumeClampedFormat,
                       {std::to_string(nVolume), std::to_string(options.m_nVolume)}));
    }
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

MidiOutOptions StartupMidiOutOptions(const MidiOutOptions& commandLine, std::ostream& err) {
    std::vector<std::string> problems;
    const MidiOutOptions options =
        EffectiveMidiOutOptions(LoadSoundSettings(&problems), commandLine);
    for (const std::string& strProblem : problems) {
        err << "melvora: " << strProblem << "\n";
    }
    return options;
}

void RememberMidiOutChoice(const MidiOutOptions& chosen, const MidiOutOptions& commandLine) {
    // Loads without a problem list, so nothing read here is reported.
    SaveSoundSettings(MidiOutOptionsToStore(LoadSoundSettings(), commandLine, chosen));
}
