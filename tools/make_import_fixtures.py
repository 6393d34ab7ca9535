#!/usr/bin/env python3
"""Writes the score files the import tests read, into tests/data/import/.

piano.musicxml  a two-staff piano part in 3/4: a pickup, fingering, a tie over the bar line,
                a grace note, triplets, a key change from one sharp to one flat with a natural,
                two voices on the upper staff, tempo 100
piano.mxl       the same score compressed, with its META-INF/container.xml
duet.musicxml   two single-staff parts (violin and cello): merged and split into hands
bomb.mxl        a compressed score whose one entry unpacks to 65 MB of spaces

Run from anywhere: python3 tools/make_import_fixtures.py
"""
import os
import zipfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "import")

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


if __name__ == "__main__":
    main()
