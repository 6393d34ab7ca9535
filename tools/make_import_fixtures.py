#!/usr/bin/env python3
"""Writes the score files the import tests read, into tests/data/import/.

piano.musicxml  a two-staff piano part in 3/4: a pickup, fingering, a tie over the bar line,
                a grace note, triplets, a key change from one sharp to one flat with a natural,
                two voices on the upper staff, tempo 100
piano.mxl       the same score compressed, with its META-INF/container.xml
duet.musicxml   two single-staff parts (violin and cello): merged and split into hands
bomb.mxl        a compressed score whose one entry unpacks to 65 MB of spaces

and the seeds of the importer fuzz targets, into tests/fuzz/seeds/:

musicxml/       piano.musicxml, duet.musicxml and piano.mxl as above
midi_file/      two_hands.mid (format 1: a conductor track with tempo, 3/4 and one sharp, then
                a track per hand with running status, triplets, a drum note and a change to
                4/4) and one_track.mid (format 0: both hands on two channels, a system-exclusive
                event, two flats and notes beyond the piano's keys)

Run from anywhere: python3 tools/make_import_fixtures.py
"""
import os
import shutil
import zipfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "tests", "data", "import")
SEEDS = os.path.join(ROOT, "tests", "fuzz", "seeds")

HEADER = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE score-partwise PUBLIC "-//Recordare//DTD MusicXML 4.0 Partwise//EN"
  "http://www.musicxml.org/dtds/partwise.dtd">
"""


def note(step, octave, duration, staff=1, voice=1, alter=None, finger=None, tie=None,
         chord=False, grace=False, triplet=False):
    """One <note>; duration in divisions (6 to the quarter)."""
    parts = ["<note>"]
    if grace:
        parts.append("<grace/>")
    if chord:
        parts.append("<chord/>")
    pitch = f"<step>{step}</step>"
    if alter is not None:
        pitch += f"<alter>{alter}</alter>"
    pitch += f"<octave>{octave}</octave>"
    parts.append(f"<pitch>{pitch}</pitch>")
    if not grace:
        parts.append(f"<duration>{duration}</duration>")
    if tie:
        parts.append(f'<tie type="{tie}"/>')
    parts.append(f"<voice>{voice}</voice>")
    if triplet:
        parts.append("<time-modification><actual-notes>3</actual-notes>"
                     "<normal-notes>2</normal-notes></time-modification>")
    parts.append(f"<staff>{staff}</staff>")
    notations = ""
    if tie:
        notations += f'<tied type="{tie}"/>'
    if finger:
        notations += f"<technical><fingering>{finger}</fingering></technical>"
    if notations:
        parts.append(f"<notations>{notations}</notations>")
    parts.append("</note>")
    return "".join(parts)


def backup(duration):
    return f"<backup><duration>{duration}</duration></backup>"


def piano():
    m0 = ('<measure number="0" implicit="yes"><attributes><divisions>6</divisions>'
          "<key><fifths>1</fifths></key><time><beats>3</beats><beat-type>4</beat-type></time>"
          "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
          "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>"
          '<direction placement="above"><direction-type><metronome><beat-unit>quarter'
          "</beat-unit><per-minute>100</per-minute></metronome></direction-type>"
          '<sound tempo="100"/></direction>'
          + note("D", 5, 6, finger=5) + "</measure>")
    m1 = ('<measure number="1">' + note("A", 4, 0, grace=True)
          + note("G", 4, 18, finger=1, tie="start") + backup(18)
          + note("G", 2, 18, staff=2, voice=5, finger=5) + "</measure>")
    m2 = ('<measure number="2">' + note("G", 4, 6, tie="stop")
          + note("A", 4, 2, triplet=True) + note("B", 4, 2, triplet=True)
          + note("C", 5, 2, triplet=True) + note("D", 5, 6) + backup(18)
          + note("B", 2, 18, staff=2, voice=5) + "</measure>")
    m3 = ('<measure number="3"><attributes><key><fifths>-1</fifths></key></attributes>'
          + note("F", 4, 6, finger=1) + note("B", 4, 6, alter=-1, finger=4)
          + note("B", 4, 6, alter=0, finger=5) + backup(18)
          + note("F", 3, 18, staff=2, voice=5) + "</measure>")
    m4 = ('<measure number="4">' + note("C", 5, 18) + backup(18)
          + note("A", 4, 12, voice=2) + "<forward><duration>6</duration></forward>"
          + backup(18) + note("F", 2, 18, staff=2, voice=5)
          + '<barline location="right"><bar-style>light-heavy</bar-style></barline>'
          + "</measure>")
    return (HEADER + '<score-partwise version="4.0"><part-list>'
            '<score-part id="P1"><part-name>Piano</part-name><midi-instrument id="P1-I1">'
            "<midi-channel>1</midi-channel><midi-program>1</midi-program></midi-instrument>"
            '</score-part></part-list><part id="P1">'
            + m0 + m1 + m2 + m3 + m4 + "</part></score-partwise>\n")


def duet():
    def part(pid, clef, line, notes):
        body = "".join(note(s, o, 6) for s, o in notes)
        return (f'<part id="{pid}"><measure number="1"><attributes><divisions>6</divisions>'
                "<key><fifths>0</fifths></key><time><beats>4</beats><beat-type>4</beat-type>"
                f"</time><clef><sign>{clef}</sign><line>{line}</line></clef></attributes>"
                + body + "</measure></part>")
    return (HEADER + '<score-partwise version="4.0"><part-list>'
            '<score-part id="P1"><part-name>Violin</part-name></score-part>'
            '<score-part id="P2"><part-name>Cello</part-name></score-part></part-list>'
            + part("P1", "G", 2, [("C", 5), ("D", 5), ("E", 5), ("F", 5)])
            + part("P2", "F", 4, [("C", 3), ("G", 2), ("C", 3), ("G", 2)])
            + "</score-partwise>\n")


CONTAINER = """<?xml version="1.0" encoding="UTF-8"?>
<container><rootfiles><rootfile full-path="score/piano.musicxml"
  media-type="application/vnd.recordare.musicxml+xml"/></rootfiles></container>
"""


def varlen(value):
    """A MIDI variable-length quantity."""
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def track(events):
    """An MTrk chunk from (delta, event bytes) pairs, ended by end-of-track."""
    body = b"".join(varlen(delta) + bytes(data) for delta, data in events)
    body += varlen(0) + bytes([0xFF, 0x2F, 0x00])
    return b"MTrk" + len(body).to_bytes(4, "big") + body


def midi(fmt, division, tracks):
    header = b"MThd" + (6).to_bytes(4, "big") + fmt.to_bytes(2, "big")
    header += len(tracks).to_bytes(2, "big") + division.to_bytes(2, "big")
    return header + b"".join(tracks)


def two_hands():
    """Format 1, 480 ticks to the quarter."""
    conductor = track([
        (0, [0xFF, 0x03, 5] + list(b"Piano")),
        (0, [0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20]),  # 120 quarters a minute
        (0, [0xFF, 0x58, 0x04, 3, 2, 24, 8]),  # 3/4
        (0, [0xFF, 0x59, 0x02, 1, 0]),  # one sharp
        (1440 * 2, [0xFF, 0x58, 0x04, 4, 2, 24, 8]),  # 4/4 from measure 3
        (0, [0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0]),  # a later tempo change
    ])
    right = [(0, [0xC0, 0]), (0, [0x90, 74, 80]), (480, [74, 0])]  # running status
    for pitch in (67, 69, 71):  # triplet eighths
        right += [(0, [pitch, 70]), (160, [pitch, 0])]
    right += [(0, [72, 70]), (480, [0x80, 72, 64]), (0, [0x90, 74, 90]), (1440, [74, 0])]
    right += [(0, [0x90, 76, 80]), (1920, [0x80, 76, 0])]
    left = [(0, [0x91, 55, 60]), (0, [59, 60]), (0, [62, 60]), (1440, [55, 0]), (0, [59, 0]),
            (0, [62, 0]), (0, [0x99, 42, 100]), (0, [57, 60]), (240, [0x89, 42, 0]),
            (1200, [0x81, 57, 0]), (0, [0x91, 43, 60]), (1920, [43, 0])]
    return midi(1, 480, [conductor, track(right), track(left)])


def one_track():
    """Format 0, 96 ticks to the quarter, right hand on channel 1 and left on channel 2."""
    events = [(0, [0xFF, 0x59, 0x02, 0xFE, 0]),  # two flats
              (0, [0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7]),
              (0, [0x90, 70, 80]), (0, [0x91, 46, 80]), (96, [0x80, 70, 0]), (0, [0x81, 46, 0]),
              (0, [0x90, 10, 80]), (0, [0x90, 120, 80]), (48, [0x80, 10, 0]), (0, [120, 0]),
              (0, [0x90, 63, 80]), (0, [0x91, 39, 80]), (240, [0x80, 63, 0]), (0, [0x81, 39, 0])]
    return midi(0, 96, [track(events)])


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "piano.musicxml"), "w", encoding="utf-8") as f:
        f.write(piano())
    with open(os.path.join(OUT, "duet.musicxml"), "w", encoding="utf-8") as f:
        f.write(duet())
    with zipfile.ZipFile(os.path.join(OUT, "piano.mxl"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("mimetype", "application/vnd.recordare.musicxml")
        z.writestr("META-INF/container.xml", CONTAINER)
        z.writestr("score/piano.musicxml", piano())
    with zipfile.ZipFile(os.path.join(OUT, "bomb.mxl"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("score.musicxml", b" " * (65 << 20))

    os.makedirs(os.path.join(SEEDS, "musicxml"), exist_ok=True)
    for name in ("piano.musicxml", "duet.musicxml", "piano.mxl"):
        shutil.copyfile(os.path.join(OUT, name), os.path.join(SEEDS, "musicxml", name))
    os.makedirs(os.path.join(SEEDS, "midi_file"), exist_ok=True)
    for name, data in (("two_hands.mid", two_hands()), ("one_track.mid", one_track())):
        with open(os.path.join(SEEDS, "midi_file", name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
