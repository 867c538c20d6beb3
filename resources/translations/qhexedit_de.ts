<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>BookmarkActions</name>
    <message>
        <source>&amp;Bookmarks</source>
        <translation>&amp;Lesezeichen</translation>
    </message>
    <message>
        <source>&amp;Toggle Bookmark</source>
        <translation>Lesezeichen &amp;umschalten</translation>
    </message>
    <message>
        <source>Set a bookmark at the cursor, or remove the one there</source>
        <translation>Ein Lesezeichen am Cursor setzen oder das dortige entfernen</translation>
    </message>
    <message>
        <source>&amp;Name Bookmark...</source>
        <translation>Lesezeichen &amp;benennen...</translation>
    </message>
    <message>
        <source>Name the bookmark at the cursor, setting one if there is none</source>
        <translation>Das Lesezeichen am Cursor benennen (und setzen, falls dort keines ist)</translation>
    </message>
    <message>
        <source>Ne&amp;xt Bookmark</source>
        <translation>&amp;Nächstes Lesezeichen</translation>
    </message>
    <message>
        <source>Move the cursor to the next bookmark</source>
        <translation>Den Cursor zum nächsten Lesezeichen bewegen</translation>
    </message>
    <message>
        <source>Pre&amp;vious Bookmark</source>
        <translation>&amp;Vorheriges Lesezeichen</translation>
    </message>
    <message>
        <source>Move the cursor to the previous bookmark</source>
        <translation>Den Cursor zum vorherigen Lesezeichen bewegen</translation>
    </message>
    <message>
        <source>&amp;Remove Bookmark</source>
        <translation>Lesezeichen &amp;entfernen</translation>
    </message>
    <message>
        <source>Remove the bookmark at the cursor</source>
        <translation>Das Lesezeichen am Cursor entfernen</translation>
    </message>
    <message>
        <source>&amp;Clear Bookmarks...</source>
        <translation>&amp;Alle Lesezeichen entfernen...</translation>
    </message>
    <message>
        <source>Remove every bookmark of the document</source>
        <translation>Alle Lesezeichen des Dokuments entfernen</translation>
    </message>
    <message>
        <source>A bookmark needs a byte: the cursor is past the end</source>
        <translation>Ein Lesezeichen braucht ein Byte: der Cursor steht hinter dem Ende</translation>
    </message>
    <message>
        <source>Bookmark at %1 removed</source>
        <translation>Lesezeichen bei %1 entfernt</translation>
    </message>
    <message>
        <source>Bookmark set at %1</source>
        <translation>Lesezeichen bei %1 gesetzt</translation>
    </message>
    <message>
        <source>No bookmark set: a document holds at most %1</source>
        <translation>Kein Lesezeichen gesetzt: ein Dokument hat höchstens %1</translation>
    </message>
    <message>
        <source>The document has no bookmarks</source>
        <translation>Das Dokument hat keine Lesezeichen</translation>
    </message>
    <message>
        <source>Bookmark at %1</source>
        <translation>Lesezeichen bei %1</translation>
    </message>
    <message>
        <source>Bookmark at %1: %2</source>
        <translation>Lesezeichen bei %1: %2</translation>
    </message>
    <message>
        <source>Name Bookmark</source>
        <translation>Lesezeichen benennen</translation>
    </message>
    <message>
        <source>Name of the bookmark at %1:</source>
        <translation>Name des Lesezeichens bei %1:</translation>
    </message>
    <message>
        <source>No bookmark at the cursor</source>
        <translation>Kein Lesezeichen am Cursor</translation>
    </message>
    <message>
        <source>Clear Bookmarks</source>
        <translation>Alle Lesezeichen entfernen</translation>
    </message>
    <message>
        <source>Remove the document&apos;s bookmarks (%1)?</source>
        <translation>Die Lesezeichen des Dokuments (%1) entfernen?</translation>
    </message>
    <message>
        <source>No bookmarks</source>
        <translation>Keine Lesezeichen</translation>
    </message>
</context>
<context>
    <name>ChecksumDialog</name>
    <message>
        <source>%1-%2 (%3 bytes)</source>
        <translation>%1-%2 (%3 Bytes)</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Check&amp;sums...</source>
        <translation>Prüf&amp;summen...</translation>
    </message>
    <message>
        <source>Checksums</source>
        <translation>Prüfsummen</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation>Auswahl</translation>
    </message>
    <message>
        <source>Show the checksums of the image and of the selection</source>
        <translation>Die Prüfsummen des Abbilds und der Auswahl zeigen</translation>
    </message>
    <message>
        <source>Whole image: %1. Selection: %2.</source>
        <translation>Ganzes Abbild: %1. Auswahl: %2.</translation>
    </message>
    <message>
        <source>Whole image</source>
        <translation>Ganzes Abbild</translation>
    </message>
    <message>
        <source>Fill byte 0xFF: %1.</source>
        <translation>Füllbyte 0xFF: %1.</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
</context>
<context>
    <name>ChipActions</name>
    <message>
        <source>Cancelled after</source>
        <translation>Abgebrochen nach</translation>
    </message>
    <message>
        <source>%1 of %2 bytes</source>
        <translation>%1 von %2 Bytes</translation>
    </message>
    <message>
        <source>Unknown EEPROM type</source>
        <translation>Unbekannter EEPROM-Typ</translation>
    </message>
    <message>
        <source>No EEPROM type chosen - nothing written; choose the chip with Select</source>
        <translation>Kein EEPROM-Typ gewählt - nichts geschrieben; wählen Sie den Chip mit Auswählen</translation>
    </message>
    <message>
        <source>The editor holds %1 bytes, the %2 %3: the last %4 bytes are written as 0x00</source>
        <translation>Der Editor enthält %1 Bytes, der %2 %3: die letzten %4 Bytes werden als 0x00 geschrieben</translation>
    </message>
    <message>
        <source>The editor holds %1 bytes, the %2 %3: the last %4 bytes are left out</source>
        <translation>Der Editor enthält %1 Bytes, der %2 %3: die letzten %4 Bytes werden weggelassen</translation>
    </message>
    <message>
        <source>No EEPROM type chosen; choose the chip with Select</source>
        <translation>Kein EEPROM-Typ gewählt; wählen Sie den Chip mit Auswählen</translation>
    </message>
    <message>
        <source>Compare with File</source>
        <translation>Mit Datei vergleichen</translation>
    </message>
    <message>
        <source>Cannot read file %1:
%2.</source>
        <translation>Datei %1 kann nicht gelesen werden:
%2.</translation>
    </message>
    <message>
        <source>Erase</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Erase the whole %1? Every byte becomes 0xFF and its contents are lost.</source>
        <translation>Den ganzen %1 löschen? Jedes Byte wird 0xFF, sein Inhalt geht verloren.</translation>
    </message>
    <message>
        <source>Write cancelled: the type %1 came from the file&apos;s size</source>
        <translation>Schreiben abgebrochen: der Typ %1 kam von der Größe der Datei</translation>
    </message>
    <message>
        <source>JEDEC ID %1 (%2)</source>
        <translation>JEDEC-ID %1 (%2)</translation>
    </message>
    <message>
        <source>%1: %2 KiB, page %3</source>
        <translation>%1: %2 KiB, Seite %3</translation>
    </message>
    <message>
        <source>1.8 V part: needs a 1.8 V adapter</source>
        <translation>1,8-V-Baustein: braucht einen 1,8-V-Adapter</translation>
    </message>
    <message>
        <source>Block protection is on</source>
        <translation>Blockschutz ist aktiv</translation>
    </message>
    <message>
        <source>Not in the part table; from SFDP</source>
        <translation>Nicht in der Bausteintabelle; aus SFDP</translation>
    </message>
    <message>
        <source>1.8 V flash</source>
        <translation>1,8-V-Flash</translation>
    </message>
    <message>
        <source>The %1 is a 1.8 V part. A 3.3 V adapter can destroy or misread it. Go on only with a 1.8 V adapter. Go on?</source>
        <translation>Der %1 ist ein 1,8-V-Baustein. Ein 3,3-V-Adapter kann ihn zerstören oder falsch lesen. Nur mit einem 1,8-V-Adapter fortfahren. Fortfahren?</translation>
    </message>
    <message>
        <source>Write protection</source>
        <translation>Schreibschutz</translation>
    </message>
    <message>
        <source>The %1 is write-protected. Clear its block protection?</source>
        <translation>Der %1 ist schreibgeschützt. Seinen Blockschutz aufheben?</translation>
    </message>
    <message>
        <source>The file holds %1 bytes, %2 fewer than the chip&apos;s %3: only its %1 bytes were compared</source>
        <translation>Die Datei enthält %1 Bytes, %2 weniger als die %3 des Chips: nur ihre %1 Bytes wurden verglichen</translation>
    </message>
    <message>
        <source>The file holds %1 bytes, %2 more than the chip&apos;s %3: its last %2 bytes were not compared</source>
        <translation>Die Datei enthält %1 Bytes, %2 mehr als die %3 des Chips: ihre letzten %2 Bytes wurden nicht verglichen</translation>
    </message>
    <message>
        <source>1 byte of the chip differs from the file.</source>
        <translation>1 Byte des Chips weicht von der Datei ab.</translation>
    </message>
    <message>
        <source>%1 bytes of the chip differ from the file.</source>
        <translation>%1 Bytes des Chips weichen von der Datei ab.</translation>
    </message>
    <message>
        <source>Show the chip&apos;s contents in the editor, with these bytes marked?</source>
        <translation>Den Inhalt des Chips im Editor zeigen, mit diesen Bytes markiert?</translation>
    </message>
    <message>
        <source>Cannot read file %1:
%2</source>
        <translation>Datei %1 kann nicht gelesen werden:
%2</translation>
    </message>
    <message>
        <source>Cancelled: %1</source>
        <translation>Abgebrochen: %1</translation>
    </message>
    <message>
        <source>Chip operation running</source>
        <translation>Chip-Vorgang läuft</translation>
    </message>
    <message>
        <source>The chip operation is still running. Stop it after the current page, block or sector and close the window, or go on with it and keep the window open?</source>
        <translation>Der Chip-Vorgang läuft noch. Soll er nach der aktuellen Seite, dem aktuellen Block oder Sektor angehalten und das Fenster geschlossen werden, oder soll er weiterlaufen und das Fenster offen bleiben?</translation>
    </message>
    <message>
        <source>Stop and Close</source>
        <translation>Anhalten und schließen</translation>
    </message>
    <message>
        <source>Go On</source>
        <translation>Weitermachen</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Schreiben</translation>
    </message>
    <message>
        <source>The editor holds %1 bytes, the %2 %3. Its bytes 0x%4-0x%5 (%6 bytes) would be written as 0x00, replacing what the chip holds there.

Write them as 0x00?</source>
        <translation>Der Editor enthält %1 Bytes, der %2 %3. Seine Bytes 0x%4-0x%5 (%6 Bytes) würden als 0x00 geschrieben und ersetzen, was der Chip dort enthält.

Als 0x00 schreiben?</translation>
    </message>
    <message>
        <source>Write with 0x00</source>
        <translation>Mit 0x00 schreiben</translation>
    </message>
    <message>
        <source>Write cancelled: nothing written</source>
        <translation>Schreiben abgebrochen: nichts geschrieben</translation>
    </message>
    <message>
        <source>%1; to write without it, turn off keeping the old contents in the Options</source>
        <translation>%1; um ohne Sicherung zu schreiben, das Sichern des alten Inhalts in den Optionen abschalten</translation>
    </message>
    <message>
        <source>Old contents kept in</source>
        <translation>Alter Inhalt gesichert in</translation>
    </message>
    <message>
        <source>Reading</source>
        <translation>Lesen</translation>
    </message>
    <message>
        <source>Reading again</source>
        <translation>Erneut lesen</translation>
    </message>
    <message>
        <source>Reading the old contents</source>
        <translation>Alten Inhalt lesen</translation>
    </message>
    <message>
        <source>Writing</source>
        <translation>Schreiben</translation>
    </message>
    <message>
        <source>Programming</source>
        <translation>Programmieren</translation>
    </message>
    <message>
        <source>Erasing</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Verifying</source>
        <translation>Verifizieren</translation>
    </message>
    <message>
        <source>Comparing</source>
        <translation>Vergleichen</translation>
    </message>
    <message>
        <source>Checking it is blank</source>
        <translation>Leerprüfung</translation>
    </message>
    <message>
        <source>1 sector</source>
        <translation>1 Sektor</translation>
    </message>
    <message>
        <source>%1 sectors</source>
        <translation>%1 Sektoren</translation>
    </message>
    <message>
        <source>1 page</source>
        <translation>1 Seite</translation>
    </message>
    <message>
        <source>%1 pages</source>
        <translation>%1 Seiten</translation>
    </message>
    <message>
        <source>Erased %1, programmed %2</source>
        <translation>%1 gelöscht, %2 programmiert</translation>
    </message>
    <message>
        <source>Erased %1</source>
        <translation>%1 gelöscht</translation>
    </message>
    <message>
        <source>Programmed %1</source>
        <translation>%1 programmiert</translation>
    </message>
    <message>
        <source>The chip is write-protected (block-protection register = %1); to clear its block protection, choose Write or Erase again and answer Yes to the question</source>
        <translation>Der Chip ist schreibgeschützt (Blockschutzregister = %1); um den Blockschutz aufzuheben, wählen Sie erneut Schreiben oder Löschen und beantworten Sie die Frage mit Ja</translation>
    </message>
    <message>
        <source>The chip is write-protected (status register 1 = %1); to clear its block protection, choose Write or Erase again and answer Yes to the question</source>
        <translation>Der Chip ist schreibgeschützt (Statusregister 1 = %1); um den Blockschutz aufzuheben, wählen Sie erneut Schreiben oder Löschen und beantworten Sie die Frage mit Ja</translation>
    </message>
    <message>
        <source>%1 is a 1.8 V part: a 3.3 V adapter can destroy or misread it. Use a 1.8 V adapter, then answer Yes to the 1.8 V question</source>
        <translation>%1 ist ein 1,8-V-Baustein: ein 3,3-V-Adapter kann ihn zerstören oder falsch lesen. Verwenden Sie einen 1,8-V-Adapter und beantworten Sie dann die Frage nach 1,8 V mit Ja</translation>
    </message>
    <message>
        <source>The chip is write-protected (%1). Clear its block protection?</source>
        <translation>Der Chip ist schreibgeschützt (%1). Seinen Blockschutz aufheben?</translation>
    </message>
</context>
<context>
    <name>ChipBackup</name>
    <message>
        <source>cannot create the folder %1</source>
        <translation>der Ordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>cannot save %1: %2</source>
        <translation>%1 kann nicht gespeichert werden: %2</translation>
    </message>
</context>
<context>
    <name>ChipChoice</name>
    <message>
        <source>The chip does not match the chosen type</source>
        <translation>Der Chip passt nicht zum gewählten Typ</translation>
    </message>
    <message>
        <source>Nothing has been read or written yet: %1.

Go on with the chosen type anyway?</source>
        <translation>Noch wurde nichts gelesen oder geschrieben: %1.

Trotzdem mit dem gewählten Typ fortfahren?</translation>
    </message>
    <message>
        <source>Go on anyway</source>
        <translation>Trotzdem fortfahren</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Schreiben</translation>
    </message>
    <message>
        <source>The chip type %1 was chosen by the size of the opened file (%2 bytes), not by you. Writing a chip of another type with it can overwrite that chip&apos;s contents.

Write as a %1?</source>
        <translation>Der Chiptyp %1 wurde nach der Größe der geöffneten Datei (%2 Bytes) gewählt, nicht von Ihnen. Einen Chip anderen Typs damit zu schreiben, kann dessen Inhalt überschreiben.

Als %1 schreiben?</translation>
    </message>
    <message>
        <source>Write as %1</source>
        <translation>Als %1 schreiben</translation>
    </message>
    <message>
        <source>Detecting the chip (nothing is written)</source>
        <translation>Chip wird erkannt (es wird nichts geschrieben)</translation>
    </message>
    <message>
        <source>answers at: %1</source>
        <translation>antwortet an: %1</translation>
    </message>
    <message>
        <source>address bytes: %1</source>
        <translation>Adressbytes: %1</translation>
    </message>
    <message>
        <source>size: %1</source>
        <translation>Größe: %1</translation>
    </message>
    <message>
        <source>type: %1</source>
        <translation>Typ: %1</translation>
    </message>
    <message>
        <source>maker code: 0x29 (Microchip), density code: %1</source>
        <translation>Herstellercode: 0x29 (Microchip), Dichtecode: %1</translation>
    </message>
    <message>
        <source>how: %1</source>
        <translation>Grund: %1</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>Organisation</source>
        <translation>Organisation</translation>
    </message>
    <message>
        <source>The %1 stores 8-bit or 16-bit words, as its ORG pin is wired on the board (ORG to ground: x8, to the supply or open: x16).

Which organisation does the chip use?</source>
        <translation>Der %1 speichert 8- oder 16-Bit-Wörter, je nachdem, wie sein ORG-Pin auf der Platine beschaltet ist (ORG an Masse: x8, an der Versorgung oder offen: x16).

Welche Organisation nutzt der Chip?</translation>
    </message>
    <message>
        <source>x8 (bytes)</source>
        <translation>x8 (Bytes)</translation>
    </message>
    <message>
        <source>x16 (words)</source>
        <translation>x16 (Wörter)</translation>
    </message>
</context>
<context>
    <name>ChipEngine</name>
    <message>
        <source>Not found CH341A Programmer 
</source>
        <translation>CH341A-Programmiergerät nicht gefunden 
</translation>
    </message>
    <message>
        <source>Found CH341A Programmer 
</source>
        <translation>CH341A-Programmiergerät gefunden 
</translation>
    </message>
    <message>
        <source>Couldnt get bus number and address of device
</source>
        <translation>Busnummer und Adresse des Geräts nicht ermittelbar
</translation>
    </message>
    <message>
        <source>Device = %1  Bus = %2
</source>
        <translation>Gerät = %1  Bus = %2
</translation>
    </message>
    <message>
        <source>Failed to detach kernel driver.
</source>
        <translation>Kerneltreiber konnte nicht gelöst werden.
</translation>
    </message>
    <message>
        <source>Failed to get current device configuration.
</source>
        <translation>Aktuelle Gerätekonfiguration nicht lesbar.
</translation>
    </message>
    <message>
        <source>Failed to set device configuration to %1
</source>
        <translation>Gerätekonfiguration %1 konnte nicht gesetzt werden
</translation>
    </message>
    <message>
        <source>Failed to claim interface%1
</source>
        <translation>Schnittstelle %1 konnte nicht belegt werden
</translation>
    </message>
    <message>
        <source>Failed to get device descriptor.
</source>
        <translation>Gerätedeskriptor nicht lesbar.
</translation>
    </message>
    <message>
        <source>Device reported its revision %1.%2
</source>
        <translation>Das Gerät meldet die Revision %1.%2
</translation>
    </message>
    <message>
        <source>Couldnt set i2c bus speed
</source>
        <translation>I2C-Busgeschwindigkeit konnte nicht gesetzt werden
</translation>
    </message>
    <message>
        <source>Set i2c bus speed to %1KHz
</source>
        <translation>I2C-Busgeschwindigkeit auf %1 kHz gesetzt
</translation>
    </message>
    <message>
        <source>No permission to open the adapter: install the udev rule 70-chipquill-ch341a.rules (the chipquill package does) and plug the adapter in again</source>
        <translation>Keine Berechtigung, den Adapter zu öffnen: installieren Sie die udev-Regel 70-chipquill-ch341a.rules (das Paket chipquill tut das) und stecken Sie den Adapter neu ein</translation>
    </message>
    <message>
        <source>Another program holds the adapter: close it and try again</source>
        <translation>Ein anderes Programm belegt den Adapter: schließen Sie es und versuchen Sie es erneut</translation>
    </message>
    <message>
        <source>Released device interface %1
</source>
        <translation>Geräteschnittstelle %1 freigegeben
</translation>
    </message>
    <message>
        <source>Closed USB device
</source>
        <translation>USB-Gerät geschlossen
</translation>
    </message>
    <message>
        <source>Failed to read from EEPROM</source>
        <translation>Lesen aus dem EEPROM fehlgeschlagen</translation>
    </message>
    <message>
        <source>reading the chip failed at 0x%1: the adapter stopped answering; check the USB cable and the clip, then try again</source>
        <translation>Lesen des Chips bei 0x%1 fehlgeschlagen: der Adapter antwortet nicht mehr; prüfen Sie das USB-Kabel und die Klemme und versuchen Sie es erneut</translation>
    </message>
    <message>
        <source>Reading from EEPROM.</source>
        <translation>Lese aus dem EEPROM.</translation>
    </message>
    <message>
        <source>Couldnt allocate USB transfer structures</source>
        <translation>USB-Transferstrukturen konnten nicht angelegt werden</translation>
    </message>
    <message>
        <source>out of memory for USB transfers</source>
        <translation>kein Speicher für USB-Transfers</translation>
    </message>
    <message>
        <source>Allocated USB transfer structures</source>
        <translation>USB-Transferstrukturen angelegt</translation>
    </message>
    <message>
        <source>Filled USB transfer structures</source>
        <translation>USB-Transferstrukturen gefüllt</translation>
    </message>
    <message>
        <source>Submitted BULK IN start packet</source>
        <translation>BULK-IN-Startpaket übergeben</translation>
    </message>
    <message>
        <source>Submitted BULK OUT setup packet</source>
        <translation>BULK-OUT-Einrichtungspaket übergeben</translation>
    </message>
    <message>
        <source>USB read error : %1</source>
        <translation>USB-Lesefehler : %1</translation>
    </message>
    <message>
        <source>USB error while reading the chip: %1</source>
        <translation>USB-Fehler beim Lesen des Chips: %1</translation>
    </message>
    <message>
        <source>stopped after reading %1 of %2 bytes</source>
        <translation>angehalten nach %1 von %2 gelesenen Bytes</translation>
    </message>
    <message>
        <source>Couldnt malloc space needed for EEPROM image</source>
        <translation>Kein Speicher für das EEPROM-Abbild</translation>
    </message>
    <message>
        <source>out of memory for the chip image</source>
        <translation>kein Speicher für das Chip-Abbild</translation>
    </message>
    <message>
        <source> at %1</source>
        <translation> an %1</translation>
    </message>
    <message>
        <source>no CH341A adapter found%1; plug it in (chipquill-cli info lists the adapters on the bus)</source>
        <translation>kein CH341A-Adapter gefunden%1; stecken Sie ihn ein (chipquill-cli info listet die Adapter am Bus)</translation>
    </message>
    <message>
        <source>the CH341A adapter%1 cannot be used (%2); check the permissions of its device node (see the udev rule in the README) or close the program that holds it</source>
        <translation>der CH341A-Adapter%1 ist nicht nutzbar (%2); prüfen Sie die Rechte seines Geräteknotens (siehe die udev-Regel im README) oder schließen Sie das Programm, das ihn belegt</translation>
    </message>
    <message>
        <source>setting up the CH341A adapter%1 failed (%2); unplug it, plug it in again and retry</source>
        <translation>Einrichten des CH341A-Adapters%1 fehlgeschlagen (%2); ziehen Sie ihn ab, stecken Sie ihn neu ein und versuchen Sie es erneut</translation>
    </message>
    <message>
        <source>Couldnt set i2c bus speed</source>
        <translation>I2C-Busgeschwindigkeit konnte nicht gesetzt werden</translation>
    </message>
    <message>
        <source>the adapter refused the bus speed of %1 kHz</source>
        <translation>der Adapter lehnt die Busgeschwindigkeit %1 kHz ab</translation>
    </message>
    <message>
        <source>Set i2c bus speed to %1KHz</source>
        <translation>I2C-Busgeschwindigkeit auf %1 kHz gesetzt</translation>
    </message>
    <message>
        <source>no chip type chosen</source>
        <translation>kein Chiptyp gewählt</translation>
    </message>
    <message>
        <source>the range 0x%1 + %2 bytes does not fit the %3 (%4 bytes)</source>
        <translation>der Bereich 0x%1 + %2 Bytes passt nicht in den %3 (%4 Bytes)</translation>
    </message>
    <message>
        <source>No EEPROM answered at</source>
        <translation>Kein EEPROM antwortet an</translation>
    </message>
    <message>
        <source>address 0x%1 - check the chip,</source>
        <translation>Adresse 0x%1 - prüfen Sie den Chip,</translation>
    </message>
    <message>
        <source>its orientation and the clip</source>
        <translation>seine Ausrichtung und die Klemme</translation>
    </message>
    <message>
        <source>no EEPROM answered at address 0x%1; check the chip, its orientation and the clip</source>
        <translation>kein EEPROM antwortet an Adresse 0x%1; prüfen Sie den Chip, seine Ausrichtung und die Klemme</translation>
    </message>
    <message>
        <source>Failed to probe EEPROM at 0x%1</source>
        <translation>EEPROM an 0x%1 nicht abfragbar</translation>
    </message>
    <message>
        <source>asking the chip for its acknowledge failed (%1); check the USB cable, then try again</source>
        <translation>die Bestätigung des Chips war nicht abfragbar (%1); prüfen Sie das USB-Kabel und versuchen Sie es erneut</translation>
    </message>
    <message>
        <source>Writting to EEPROM</source>
        <translation>Schreibe in das EEPROM</translation>
    </message>
    <message>
        <source>Verifying EEPROM</source>
        <translation>Verifiziere EEPROM</translation>
    </message>
    <message>
        <source>Comparing EEPROM with file</source>
        <translation>Vergleiche EEPROM mit Datei</translation>
    </message>
    <message>
        <source>Verifying after write</source>
        <translation>Verifiziere nach dem Schreiben</translation>
    </message>
    <message>
        <source>Verified %1 bytes</source>
        <translation>%1 Bytes verifiziert</translation>
    </message>
    <message>
        <source>Verify after write failed:</source>
        <translation>Verifizieren nach dem Schreiben fehlgeschlagen:</translation>
    </message>
    <message>
        <source>Differences found:</source>
        <translation>Unterschiede gefunden:</translation>
    </message>
    <message>
        <source>%1 of %2 bytes differ</source>
        <translation>%1 von %2 Bytes weichen ab</translation>
    </message>
    <message>
        <source>first at %1</source>
        <translation>erstes bei %1</translation>
    </message>
    <message>
        <source>verify after write failed: %1 of %2 bytes differ from the image, the first at %3; check the chip type, the write protection and the clip</source>
        <translation>Verifizieren nach dem Schreiben fehlgeschlagen: %1 von %2 Bytes weichen vom Abbild ab, das erste bei %3; prüfen Sie den Chiptyp, den Schreibschutz und die Klemme</translation>
    </message>
    <message>
        <source>%1 of %2 bytes differ from the image, the first at %3</source>
        <translation>%1 von %2 Bytes weichen vom Abbild ab, das erste bei %3</translation>
    </message>
    <message>
        <source>Erasing EEPROM</source>
        <translation>Lösche EEPROM</translation>
    </message>
    <message>
        <source>Blank check</source>
        <translation>Leerprüfung</translation>
    </message>
    <message>
        <source>Blank: all %1 bytes are 0xFF</source>
        <translation>Leer: alle %1 Bytes sind 0xFF</translation>
    </message>
    <message>
        <source>Not blank:</source>
        <translation>Nicht leer:</translation>
    </message>
    <message>
        <source>%1 of %2 bytes are not 0xFF</source>
        <translation>%1 von %2 Bytes sind nicht 0xFF</translation>
    </message>
    <message>
        <source>the chip is not blank: %1 of %2 bytes are not 0xFF, the first at %3</source>
        <translation>der Chip ist nicht leer: %1 von %2 Bytes sind nicht 0xFF, das erste bei %3</translation>
    </message>
    <message>
        <source>Failed to write to EEPROM</source>
        <translation>Schreiben in das EEPROM fehlgeschlagen</translation>
    </message>
    <message>
        <source>writing the page at 0x%1 failed (%2); pages before it are written, check the USB cable and the clip, then write again</source>
        <translation>Schreiben der Seite bei 0x%1 fehlgeschlagen (%2); die Seiten davor sind geschrieben, prüfen Sie das USB-Kabel und die Klemme und schreiben Sie erneut</translation>
    </message>
    <message>
        <source>EEPROM still busy %1 ms</source>
        <translation>EEPROM noch %1 ms beschäftigt</translation>
    </message>
    <message>
        <source>after the page at 0x%1:</source>
        <translation>nach der Seite bei 0x%1:</translation>
    </message>
    <message>
        <source>write failed</source>
        <translation>Schreiben fehlgeschlagen</translation>
    </message>
    <message>
        <source>stopped after writing %1 of %2 bytes</source>
        <translation>angehalten nach %1 von %2 geschriebenen Bytes</translation>
    </message>
    <message>
        <source>Failed to write to EEPROM: &apos;%1&apos;
</source>
        <translation>Schreiben in das EEPROM fehlgeschlagen: &apos;%1&apos;
</translation>
    </message>
    <message>
        <source>The adapter was disconnected</source>
        <translation>Der Adapter wurde getrennt</translation>
    </message>
    <message>
        <source>reading the chip failed at 0x%1: the adapter was disconnected; plug it in again and read again</source>
        <translation>das Lesen des Chips ist bei 0x%1 fehlgeschlagen: der Adapter wurde getrennt; stecken Sie ihn wieder ein und lesen Sie erneut</translation>
    </message>
    <message>
        <source>the adapter was disconnected; plug it in again and try again</source>
        <translation>der Adapter wurde getrennt; stecken Sie ihn wieder ein und versuchen Sie es erneut</translation>
    </message>
    <message>
        <source>the adapter was disconnected while the page at 0x%1 was written; pages before it are written, plug it in again and write again</source>
        <translation>der Adapter wurde getrennt, während die Seite bei 0x%1 geschrieben wurde; die Seiten davor sind geschrieben, stecken Sie ihn wieder ein und schreiben Sie erneut</translation>
    </message>
    <message>
        <source>the %1 did not finish storing the page at 0x%2 within %3 ms; check the chip type, its write protection and the clip</source>
        <translation>der %1 hat die Seite bei 0x%2 nicht innerhalb von %3 ms gespeichert; prüfen Sie den Chiptyp, seinen Schreibschutz und die Klemme</translation>
    </message>
    <message>
        <source>a chip of no known type</source>
        <translation>einen Chip unbekannten Typs</translation>
    </message>
    <message>
        <source>a %1</source>
        <translation>einen %1</translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation>%1 oder %2</translation>
    </message>
    <message>
        <source>an ID / serial-number page answers at %1</source>
        <translation>eine ID-/Seriennummernseite antwortet bei %1</translation>
    </message>
    <message>
        <source>nothing answers at 0x50: the chip&apos;s address pins are not all low, its type cannot be told</source>
        <translation>bei 0x50 antwortet nichts: die Adresspins des Chips liegen nicht alle auf Low, sein Typ lässt sich nicht bestimmen</translation>
    </message>
    <message>
        <source>one address byte: two reads of 0x00 gave the same %1 bytes</source>
        <translation>ein Adressbyte: zwei Lesevorgänge ab 0x00 ergaben dieselben %1 Bytes</translation>
    </message>
    <message>
        <source>two address bytes: the chip ignored a one-byte address</source>
        <translation>zwei Adressbytes: der Chip überging eine Ein-Byte-Adresse</translation>
    </message>
    <message>
        <source>two address bytes: a two-byte address found data a one-byte address did not</source>
        <translation>zwei Adressbytes: eine Zwei-Byte-Adresse fand Daten, die eine Ein-Byte-Adresse nicht fand</translation>
    </message>
    <message>
        <source>size cannot be told from a blank chip: every byte read is 0x%1</source>
        <translation>die Größe lässt sich an einem leeren Chip nicht bestimmen: jedes gelesene Byte ist 0x%1</translation>
    </message>
    <message>
        <source>size 128: reads of 0x80 repeat those of 0x00</source>
        <translation>Größe 128: Lesevorgänge ab 0x80 wiederholen die ab 0x00</translation>
    </message>
    <message>
        <source>size 256: reads of 0x80 differ from those of 0x00, only 0x50 answers</source>
        <translation>Größe 256: Lesevorgänge ab 0x80 unterscheiden sich von denen ab 0x00, nur 0x50 antwortet</translation>
    </message>
    <message>
        <source>size %1: %2 blocks of 256 bytes answer at 0x50-%3</source>
        <translation>Größe %1: %2 Blöcke zu 256 Bytes antworten bei 0x50-%3</translation>
    </message>
    <message>
        <source>size cannot be told from a blank chip: the bytes from 0x0000 are all alike</source>
        <translation>die Größe lässt sich an einem leeren Chip nicht bestimmen: die Bytes ab 0x0000 sind alle gleich</translation>
    </message>
    <message>
        <source>size %1: reads of %2 repeat those of 0x0000 (%3 bytes compared)</source>
        <translation>Größe %1: Lesevorgänge ab %2 wiederholen die ab 0x0000 (%3 Bytes verglichen)</translation>
    </message>
    <message>
        <source>size 262144: four 64 KiB blocks answer at 0x50-0x53</source>
        <translation>Größe 262144: vier Blöcke zu 64 KiB antworten bei 0x50-0x53</translation>
    </message>
    <message>
        <source>size 131072: the upper half answers at 0x51 (A16 in b1: AT24CM01, AT24C1024B, M24M01, BR24G1M)</source>
        <translation>Größe 131072: die obere Hälfte antwortet bei 0x51 (A16 in b1: AT24CM01, AT24C1024B, M24M01, BR24G1M)</translation>
    </message>
    <message>
        <source>size 131072: the upper half answers at 0x54 (A16 in b3: 24AA1025, 24LC1025, 24FC1025; choose one of those, not the 24c1024)</source>
        <translation>Größe 131072: die obere Hälfte antwortet bei 0x54 (A16 in b3: 24AA1025, 24LC1025, 24FC1025; wählen Sie einen davon, nicht den 24c1024)</translation>
    </message>
    <message>
        <source>size 65536: no read below 0x8000 repeats those of 0x0000, only 0x50 answers</source>
        <translation>Größe 65536: kein Lesevorgang unterhalb von 0x8000 wiederholt die ab 0x0000, nur 0x50 antwortet</translation>
    </message>
    <message>
        <source>Microchip UID part: maker code 0x29 at %1, density code %2</source>
        <translation>Microchip-UID-Baustein: Herstellercode 0x29 bei %1, Dichtecode %2</translation>
    </message>
    <message>
        <source>the socket seems to hold %1 (nothing answers at %2), not the chosen %3</source>
        <translation>der Sockel scheint %1 zu enthalten (bei %2 antwortet nichts), nicht den gewählten %3</translation>
    </message>
    <message>
        <source>the socket seems to hold a chip with two address bytes (24c32 or larger), not the chosen %1</source>
        <translation>der Sockel scheint einen Chip mit zwei Adressbytes (24c32 oder größer) zu enthalten, nicht den gewählten %1</translation>
    </message>
    <message>
        <source>the socket seems to hold a 24c01 (its reads wrap at 0x80), not the chosen %1</source>
        <translation>der Sockel scheint einen 24c01 zu enthalten (seine Lesevorgänge beginnen bei 0x80 von vorn), nicht den gewählten %1</translation>
    </message>
    <message>
        <source>the socket seems to hold a chip with one address byte (24c01 … 24c16), not the chosen %1</source>
        <translation>der Sockel scheint einen Chip mit einem Adressbyte (24c01 … 24c16) zu enthalten, nicht den gewählten %1</translation>
    </message>
    <message>
        <source>the socket seems to hold a %1 (its reads wrap at %2), not the chosen %3</source>
        <translation>der Sockel scheint einen %1 zu enthalten (seine Lesevorgänge beginnen bei %2 von vorn), nicht den gewählten %3</translation>
    </message>
    <message>
        <source>size cannot be told from a blank chip; it may be %1</source>
        <translation>die Größe lässt sich an einem leeren Chip nicht bestimmen; möglich sind %1</translation>
    </message>
    <message>
        <source>checking the chip failed: the adapter stopped answering; check the USB cable and the clip, then try again</source>
        <translation>Prüfen des Chips fehlgeschlagen: der Adapter antwortet nicht mehr; prüfen Sie das USB-Kabel und die Klemme und versuchen Sie es erneut</translation>
    </message>
    <message>
        <source>The chip does not match the chosen type:</source>
        <translation>Der Chip passt nicht zum gewählten Typ:</translation>
    </message>
    <message>
        <source>Going on as asked</source>
        <translation>Fahre wie gewünscht fort</translation>
    </message>
    <message>
        <source>%1; stopped before reading or writing (chipquill-cli detect tells which chip it is)</source>
        <translation>%1; vor dem Lesen oder Schreiben angehalten (chipquill-cli detect zeigt, welcher Chip es ist)</translation>
    </message>
    <message>
        <source>a transfer failed while looking at the chip; check the USB cable and the clip</source>
        <translation>eine Übertragung beim Untersuchen des Chips ist fehlgeschlagen; prüfen Sie das USB-Kabel und die Klemme</translation>
    </message>
    <message>
        <source>no EEPROM answered at 0x50-0x57; check the chip, its orientation and the clip</source>
        <translation>kein EEPROM antwortet an 0x50-0x57; prüfen Sie den Chip, seine Ausrichtung und die Klemme</translation>
    </message>
    <message>
        <source>no SFDP signature</source>
        <translation>keine SFDP-Signatur</translation>
    </message>
    <message>
        <source>SFDP major revision %1 is not 1</source>
        <translation>SFDP-Hauptrevision %1 ist nicht 1</translation>
    </message>
    <message>
        <source>the first parameter table is not the basic one</source>
        <translation>die erste Parametertabelle ist nicht die Basistabelle</translation>
    </message>
    <message>
        <source>the basic table has only %1 DWORDs</source>
        <translation>die Basistabelle hat nur %1 DWORDs</translation>
    </message>
    <message>
        <source>the basic table lies outside the bytes read</source>
        <translation>die Basistabelle liegt außerhalb der gelesenen Bytes</translation>
    </message>
    <message>
        <source>reserved addressing mode</source>
        <translation>reservierter Adressierungsmodus</translation>
    </message>
    <message>
        <source>density 2^%1 bits out of range</source>
        <translation>Dichte 2^%1 Bit außerhalb des gültigen Bereichs</translation>
    </message>
    <message>
        <source>unusable density of %1 bits</source>
        <translation>unbrauchbare Dichte von %1 Bit</translation>
    </message>
    <message>
        <source>no erase type</source>
        <translation>kein Löschtyp</translation>
    </message>
    <message>
        <source>unknown maker</source>
        <translation>unbekannter Hersteller</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>nicht verbunden</translation>
    </message>
    <message>
        <source>USB transfer failed</source>
        <translation>USB-Übertragung fehlgeschlagen</translation>
    </message>
    <message>
        <source>a USB transfer to the adapter failed; check the cable and try again</source>
        <translation>eine USB-Übertragung zum Adapter ist fehlgeschlagen; prüfen Sie das Kabel und versuchen Sie es erneut</translation>
    </message>
    <message>
        <source>Chip still busy after %1</source>
        <translation>Chip noch beschäftigt nach %1</translation>
    </message>
    <message>
        <source>the flash chip was still busy %1 s after %2, longer than its datasheet allows; power it off and on again and retry</source>
        <translation>der Flash-Chip war %1 s nach %2 noch beschäftigt, länger als sein Datenblatt erlaubt; schalten Sie ihn aus und wieder ein und versuchen Sie es erneut</translation>
    </message>
    <message>
        <source>the work it was doing when connected</source>
        <translation>der Arbeit, die er beim Verbinden noch tat</translation>
    </message>
    <message>
        <source>No SPI flash answered (ID %1)</source>
        <translation>Kein SPI-Flash hat geantwortet (ID %1)</translation>
    </message>
    <message>
        <source>no SPI flash answered (JEDEC ID %1): check the chip, that pin 1 sits at the socket&apos;s marked corner, and that the clip grips every pin</source>
        <translation>kein SPI-Flash hat geantwortet (JEDEC-ID %1): prüfen Sie den Chip, ob Pin 1 an der markierten Ecke des Sockels sitzt und ob die Klemme jeden Pin fasst</translation>
    </message>
    <message>
        <source>the chip&apos;s JEDEC ID %1 (%2) is not in the part table and it has no usable SFDP table (%3); choose its part with -c</source>
        <translation>die JEDEC-ID %1 (%2) des Chips steht nicht in der Bausteintabelle und er hat keine brauchbare SFDP-Tabelle (%3); wählen Sie seinen Baustein mit -c</translation>
    </message>
    <message>
        <source>the chip in the socket answers as %1 (ID %2), not as the chosen %3</source>
        <translation>der Chip im Sockel antwortet als %1 (ID %2), nicht als der gewählte %3</translation>
    </message>
    <message>
        <source>%1 is a 1.8 V part</source>
        <translation>%1 ist ein 1,8-V-Baustein</translation>
    </message>
    <message>
        <source>%1 is a 1.8 V part: a 3.3 V adapter can destroy or misread it. Use a 1.8 V adapter, then confirm with --allow-1v8</source>
        <translation>%1 ist ein 1,8-V-Baustein: ein 3,3-V-Adapter kann ihn zerstören oder falsch lesen. Verwenden Sie einen 1,8-V-Adapter und bestätigen Sie dann mit --allow-1v8</translation>
    </message>
    <message>
        <source>the range %1 + %2 bytes does not fit the %3 (%4 bytes)</source>
        <translation>der Bereich %1 + %2 Bytes passt nicht in den %3 (%4 Bytes)</translation>
    </message>
    <message>
        <source>Read stopped at %1</source>
        <translation>Lesen bei %1 angehalten</translation>
    </message>
    <message>
        <source>Reading %1 bytes</source>
        <translation>Lese %1 Bytes</translation>
    </message>
    <message>
        <source>of the %1 from %2</source>
        <translation>des %1 ab %2</translation>
    </message>
    <message>
        <source>Read %1 bytes</source>
        <translation>%1 Bytes gelesen</translation>
    </message>
    <message>
        <source>Reading it again to check the contact</source>
        <translation>Erneutes Lesen prüft den Kontakt</translation>
    </message>
    <message>
        <source>The two reads differ in %1 bytes</source>
        <translation>Die beiden Lesevorgänge weichen in %1 Bytes ab</translation>
    </message>
    <message>
        <source>two reads of the chip differ in %1 bytes, the first at %2; %3</source>
        <translation>zwei Lesevorgänge des Chips weichen in %1 Bytes ab, das erste bei %2; %3</translation>
    </message>
    <message>
        <source>the clip may touch badly: reseat it (check that pin 1 is on the chip&apos;s pin 1 and every contact sits on its pin), then read again</source>
        <translation>die Klemme hat womöglich schlechten Kontakt: setzen Sie sie neu auf (Pin 1 auf Pin 1 des Chips, jeder Kontakt auf seinem Pin) und lesen Sie erneut</translation>
    </message>
    <message>
        <source>the clip may touch badly: reseat it (check that pin 1 is on the chip&apos;s pin 1 and every contact sits on its pin), then verify again</source>
        <translation>die Klemme hat womöglich schlechten Kontakt: setzen Sie sie neu auf (Pin 1 auf Pin 1 des Chips, jeder Kontakt auf seinem Pin) und verifizieren Sie erneut</translation>
    </message>
    <message>
        <source>Failed to read from the flash chip</source>
        <translation>Lesen aus dem Flash-Chip fehlgeschlagen</translation>
    </message>
    <message>
        <source>The chip is write-protected (status %1)</source>
        <translation>Der Chip ist schreibgeschützt (Status %1)</translation>
    </message>
    <message>
        <source>the chip is write-protected (status register 1 = %1); run again with --unprotect to clear its block protection</source>
        <translation>der Chip ist schreibgeschützt (Statusregister 1 = %1); starten Sie erneut mit --unprotect, um seinen Blockschutz aufzuheben</translation>
    </message>
    <message>
        <source>unlocking the blocks</source>
        <translation>dem Entsperren der Blöcke</translation>
    </message>
    <message>
        <source>Block protection cleared</source>
        <translation>Blockschutz aufgehoben</translation>
    </message>
    <message>
        <source>writing the status register</source>
        <translation>dem Schreiben des Statusregisters</translation>
    </message>
    <message>
        <source>The chip kept its block protection</source>
        <translation>Der Chip hat seinen Blockschutz behalten</translation>
    </message>
    <message>
        <source>the chip kept its block protection (status %1): its WP pin (3) may be held low, or the status register is locked</source>
        <translation>der Chip hat seinen Blockschutz behalten (Status %1): sein WP-Pin (3) liegt womöglich auf Low, oder das Statusregister ist gesperrt</translation>
    </message>
    <message>
        <source>the %1 has no volatile status register writes</source>
        <translation>der %1 kennt keine flüchtigen Schreibvorgänge in die Statusregister</translation>
    </message>
    <message>
        <source>The status register kept its old value</source>
        <translation>Das Statusregister hat seinen alten Wert behalten</translation>
    </message>
    <message>
        <source>the chip did not take %1 (%2): its WP pin (3) may be held low while SRP0 is set, or SRP1 locks the status registers</source>
        <translation>der Chip hat %1 nicht übernommen (%2): sein WP-Pin (3) liegt womöglich auf Low, während SRP0 gesetzt ist, oder SRP1 sperrt die Statusregister</translation>
    </message>
    <message>
        <source>the chip erase</source>
        <translation>dem Löschen des ganzen Chips</translation>
    </message>
    <message>
        <source>erasing at %1</source>
        <translation>dem Löschen bei %1</translation>
    </message>
    <message>
        <source>programming the page at %1</source>
        <translation>dem Programmieren der Seite bei %1</translation>
    </message>
    <message>
        <source>Erasing the whole %1</source>
        <translation>Lösche den ganzen %1</translation>
    </message>
    <message>
        <source>Erasing %1 .. %2</source>
        <translation>Lösche %1 .. %2</translation>
    </message>
    <message>
        <source>Erase stopped at %1</source>
        <translation>Löschen bei %1 angehalten</translation>
    </message>
    <message>
        <source>stopped after erasing up to %1; the rest is unchanged</source>
        <translation>angehalten nach dem Löschen bis %1; der Rest ist unverändert</translation>
    </message>
    <message>
        <source>Erased %1 sectors</source>
        <translation>%1 Sektoren gelöscht</translation>
    </message>
    <message>
        <source>nothing to write</source>
        <translation>nichts zu schreiben</translation>
    </message>
    <message>
        <source>the %1 programs a byte at a time (AAI), which this version does not do</source>
        <translation>der %1 programmiert byteweise (AAI), was diese Version nicht beherrscht</translation>
    </message>
    <message>
        <source>Reading the %1</source>
        <translation>Lese den %1</translation>
    </message>
    <message>
        <source>to find what differs</source>
        <translation>um die Unterschiede zu finden</translation>
    </message>
    <message>
        <source>Writing %1 bytes</source>
        <translation>Schreibe %1 Bytes</translation>
    </message>
    <message>
        <source>to the %1 at %2</source>
        <translation>in den %1 ab %2</translation>
    </message>
    <message>
        <source>Write stopped</source>
        <translation>Schreiben angehalten</translation>
    </message>
    <message>
        <source>%1 pages programmed</source>
        <translation>%1 Seiten programmiert</translation>
    </message>
    <message>
        <source>Verified the changed sectors</source>
        <translation>Geänderte Sektoren verifiziert</translation>
    </message>
    <message>
        <source>Verify failed: %1 bytes differ</source>
        <translation>Verifizieren fehlgeschlagen: %1 Bytes weichen ab</translation>
    </message>
    <message>
        <source>%1 bytes differ after writing, the first at %2</source>
        <translation>%1 Bytes weichen nach dem Schreiben ab, das erste bei %2</translation>
    </message>
    <message>
        <source>%1: the chip matches</source>
        <translation>%1: der Chip stimmt überein</translation>
    </message>
    <message>
        <source>%1: %2 bytes differ</source>
        <translation>%1: %2 Bytes weichen ab</translation>
    </message>
    <message>
        <source>%1 bytes differ, the first at %2</source>
        <translation>%1 Bytes weichen ab, das erste bei %2</translation>
    </message>
    <message>
        <source>Verify</source>
        <translation>Verifizieren</translation>
    </message>
    <message>
        <source>Compare with file</source>
        <translation>Mit Datei vergleichen</translation>
    </message>
    <message>
        <source>The chip is blank</source>
        <translation>Der Chip ist leer</translation>
    </message>
    <message>
        <source>The chip is not blank</source>
        <translation>Der Chip ist nicht leer</translation>
    </message>
    <message>
        <source>%1 bytes are not 0xFF, the first at %2</source>
        <translation>%1 Bytes sind nicht 0xFF, das erste bei %2</translation>
    </message>
    <message>
        <source>1 sector erased</source>
        <translation>1 Sektor gelöscht</translation>
    </message>
    <message>
        <source>%1 sectors erased</source>
        <translation>%1 Sektoren gelöscht</translation>
    </message>
    <message>
        <source>1 page programmed</source>
        <translation>1 Seite programmiert</translation>
    </message>
    <message>
        <source>The chip is write-protected (block-protection register %1)</source>
        <translation>Der Chip ist schreibgeschützt (Blockschutzregister %1)</translation>
    </message>
    <message>
        <source>the chip is write-protected (block-protection register = %1); run again with --unprotect to clear its block protection</source>
        <translation>der Chip ist schreibgeschützt (Blockschutzregister = %1); erneut mit --unprotect ausführen, um seinen Blockschutz aufzuheben</translation>
    </message>
    <message>
        <source>putting the block protection back</source>
        <translation>dem Wiederherstellen des Blockschutzes</translation>
    </message>
    <message>
        <source>The block protection did not come back</source>
        <translation>Der Blockschutz kam nicht zurück</translation>
    </message>
    <message>
        <source>the chip&apos;s block protection did not come back (%1, was %2); the chip is left unprotected</source>
        <translation>der Blockschutz des Chips kam nicht zurück (%1, war %2); der Chip bleibt ungeschützt</translation>
    </message>
    <message>
        <source>Block protection put back</source>
        <translation>Blockschutz wiederhergestellt</translation>
    </message>
    <message>
        <source>Chip erase not started</source>
        <translation>Chiplöschung nicht begonnen</translation>
    </message>
    <message>
        <source>stopped before the chip erase began; the chip is unchanged</source>
        <translation>vor Beginn der Chiplöschung angehalten; der Chip ist unverändert</translation>
    </message>
    <message>
        <source>Stopped after the chip erase</source>
        <translation>Nach der Chiplöschung angehalten</translation>
    </message>
    <message>
        <source>the chip erase finished (it cannot be stopped once begun); stopped before checking that it is blank</source>
        <translation>die Chiplöschung ist fertig (einmal begonnen, lässt sie sich nicht anhalten); vor der Leerprüfung angehalten</translation>
    </message>
    <message>
        <source>the erase finished (%1); the blank check after it was stopped</source>
        <translation>das Löschen ist fertig (%1); die Leerprüfung danach wurde angehalten</translation>
    </message>
    <message>
        <source>%1 to find what differs; nothing was written, the chip is unchanged</source>
        <translation>%1, um die Unterschiede zu finden; nichts wurde geschrieben, der Chip ist unverändert</translation>
    </message>
    <message>
        <source>the adapter was disconnected before anything was written; the chip is unchanged, plug the adapter in again and write again</source>
        <translation>der Adapter wurde getrennt, bevor etwas geschrieben wurde; der Chip ist unverändert, den Adapter wieder anstecken und erneut schreiben</translation>
    </message>
    <message>
        <source>a USB transfer failed before anything was written; the chip is unchanged, check the USB cable and the clip, then write again</source>
        <translation>eine USB-Übertragung schlug fehl, bevor etwas geschrieben wurde; der Chip ist unverändert, USB-Kabel und Klemme prüfen, dann erneut schreiben</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>Write failed in the sector at %1</source>
        <translation>Schreiben im Sektor bei %1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>the adapter was disconnected while the sector at %1 was written: the range before it holds the new image, this sector may be %2; plug the adapter in again and write again</source>
        <translation>der Adapter wurde getrennt, während der Sektor bei %1 geschrieben wurde: der Bereich davor enthält das neue Abbild, dieser Sektor ist womöglich %2; den Adapter wieder anstecken und erneut schreiben</translation>
    </message>
    <message>
        <source>a USB transfer failed while the sector at %1 was written: the range before it holds the new image, this sector may be %2; check the USB cable and the clip, then write again</source>
        <translation>eine USB-Übertragung schlug fehl, während der Sektor bei %1 geschrieben wurde: der Bereich davor enthält das neue Abbild, dieser Sektor ist womöglich %2; USB-Kabel und Klemme prüfen, dann erneut schreiben</translation>
    </message>
    <message>
        <source>stopped before anything was written; the chip is unchanged</source>
        <translation>angehalten, bevor etwas geschrieben wurde; der Chip ist unverändert</translation>
    </message>
    <message>
        <source>stopped after writing the sector at %1: the chip holds the new image up to %2 and its old bytes from the sector at %3 on; %4</source>
        <translation>nach dem Schreiben des Sektors bei %1 angehalten: der Chip enthält das neue Abbild bis %2 und seine alten Bytes ab dem Sektor bei %3; %4</translation>
    </message>
    <message>
        <source>stopped after the chip erase (it cannot be stopped once begun): the chip is blank, nothing of the image is written yet</source>
        <translation>nach dem Löschen des ganzen Chips angehalten (es lässt sich nicht unterbrechen, sobald es begonnen hat): der Chip ist leer, vom Abbild ist noch nichts geschrieben</translation>
    </message>
    <message>
        <source>stopped after writing the sector at %1: the chip holds the new image up to %2 and is blank from the sector at %3 on; %4</source>
        <translation>nach dem Schreiben des Sektors bei %1 angehalten: der Chip enthält das neue Abbild bis %2 und ist ab dem Sektor bei %3 leer; %4</translation>
    </message>
    <message>
        <source>erased, partly erased or still unchanged</source>
        <translation>gelöscht, teilweise gelöscht oder noch unverändert</translation>
    </message>
    <message>
        <source>erased and partly programmed</source>
        <translation>gelöscht und teilweise programmiert</translation>
    </message>
    <message>
        <source>partly programmed</source>
        <translation>teilweise programmiert</translation>
    </message>
    <message>
        <source>Verify stopped</source>
        <translation>Verifizieren angehalten</translation>
    </message>
    <message>
        <source>the write finished (%1); the verify after it was stopped, so it was not read back</source>
        <translation>das Schreiben ist fertig (%1); das Verifizieren danach wurde angehalten, es wurde also nicht zurückgelesen</translation>
    </message>
    <message>
        <source>the write finished (%1), but the adapter was disconnected while it was read back; plug it in again and verify</source>
        <translation>das Schreiben ist fertig (%1), aber der Adapter wurde beim Zurücklesen getrennt; wieder anstecken und verifizieren</translation>
    </message>
    <message>
        <source>the write finished (%1), but a USB transfer failed while it was read back; check the USB cable and the clip, then verify</source>
        <translation>das Schreiben ist fertig (%1), aber beim Zurücklesen schlug eine USB-Übertragung fehl; USB-Kabel und Klemme prüfen, dann verifizieren</translation>
    </message>
    <message>
        <source>Could not keep the old contents</source>
        <translation>Der alte Inhalt konnte nicht gesichert werden</translation>
    </message>
    <message>
        <source>the chip&apos;s old contents could not be kept (%1); nothing was written, the chip is unchanged</source>
        <translation>der alte Inhalt des Chips konnte nicht gesichert werden (%1); nichts wurde geschrieben, der Chip ist unverändert</translation>
    </message>
    <message>
        <source>Reading the old contents</source>
        <translation>Alten Inhalt lesen</translation>
    </message>
    <message>
        <source>%1 to keep the old contents; nothing was erased, the chip is unchanged</source>
        <translation>%1, um den alten Inhalt zu sichern; nichts wurde gelöscht, der Chip ist unverändert</translation>
    </message>
    <message>
        <source>the socket seems to hold %1 (it answers at %2, nothing at %3), not the chosen %4</source>
        <translation>der Sockel scheint %1 zu enthalten (er antwortet bei %2, bei %3 nichts), nicht den gewählten %4</translation>
    </message>
    <message>
        <source>%1, not the chosen %2: what was written at %3 did not read back there; %4</source>
        <translation>%1, nicht den gewählten %2: was bei %3 geschrieben wurde, ließ sich dort nicht zurücklesen; %4</translation>
    </message>
    <message>
        <source>nothing was stored</source>
        <translation>es wurde nichts gespeichert</translation>
    </message>
    <message>
        <source>the bytes it landed on were put back</source>
        <translation>die Bytes, auf denen es landete, wurden wiederhergestellt</translation>
    </message>
    <message>
        <source>the socket seems to hold a chip with two address bytes (24c32 or larger)</source>
        <translation>der Sockel scheint einen Chip mit zwei Adressbytes (24c32 oder größer) zu enthalten</translation>
    </message>
    <message>
        <source>the socket seems to hold a chip with one address byte (24c01 … 24c16)</source>
        <translation>der Sockel scheint einen Chip mit einem Adressbyte (24c01 … 24c16) zu enthalten</translation>
    </message>
    <message>
        <source>JEDEC ID %1 (%2)</source>
        <translation>JEDEC-ID %1 (%2)</translation>
    </message>
    <message>
        <source>%1: %2 KiB, page %3</source>
        <translation>%1: %2 KiB, Seite %3</translation>
    </message>
    <message>
        <source>1.8 V part: needs a 1.8 V adapter</source>
        <translation>1,8-V-Baustein: braucht einen 1,8-V-Adapter</translation>
    </message>
    <message>
        <source>Block protection is on</source>
        <translation>Blockschutz ist aktiv</translation>
    </message>
    <message>
        <source>Not in the part table; from SFDP</source>
        <translation>Nicht in der Bausteintabelle; aus SFDP</translation>
    </message>
    <message>
        <source>The range is blank</source>
        <translation>Der Bereich ist leer</translation>
    </message>
    <message>
        <source>The range is not blank</source>
        <translation>Der Bereich ist nicht leer</translation>
    </message>
    <message>
        <source>auto names no chip: the chip in the socket is detected</source>
        <translation>auto nennt keinen Chip: der Chip im Sockel wird erkannt</translation>
    </message>
    <message>
        <source>its sectors come up protected at power-up</source>
        <translation>seine Sektoren sind nach dem Einschalten geschützt</translation>
    </message>
    <message>
        <source>the %1 is not supported yet</source>
        <translation>der %1 wird noch nicht unterstützt</translation>
    </message>
    <message>
        <source>the %1 is organised x%2 only: give %2 or leave the organisation out</source>
        <translation>der %1 ist nur als x%2 organisiert: geben Sie %2 an oder lassen Sie die Organisation weg</translation>
    </message>
    <message>
        <source>the %1 takes its organisation from its ORG pin: give 8 or 16</source>
        <translation>der %1 nimmt seine Organisation vom ORG-Pin: geben Sie 8 oder 16 an</translation>
    </message>
    <message>
        <source>unknown chip type &quot;%1&quot;; the closest known: %2</source>
        <translation>unbekannter Chiptyp „%1“; die ähnlichsten bekannten: %2</translation>
    </message>
    <message>
        <source>%1 address bytes; a read wraps after %2 bytes</source>
        <translation>%1 Adressbytes; ein Lesevorgang springt nach %2 Bytes an den Anfang zurück</translation>
    </message>
    <message>
        <source>%1 address bytes; its size cannot be told: the contents do not repeat where a known size would wrap</source>
        <translation>%1 Adressbytes; seine Größe lässt sich nicht erkennen: der Inhalt wiederholt sich nicht dort, wo eine bekannte Größe umbrechen würde</translation>
    </message>
    <message>
        <source>%1 pages written</source>
        <translation>%1 Seiten geschrieben</translation>
    </message>
    <message>
        <source>%1 words written, %2 erased</source>
        <translation>%1 Wörter geschrieben, %2 gelöscht</translation>
    </message>
    <message>
        <source>%1, %2 up from %3</source>
        <translation>%1, %2 ab %3</translation>
    </message>
    <message>
        <source>1 page written</source>
        <translation>1 Seite geschrieben</translation>
    </message>
    <message>
        <source>A 25xx SPI EEPROM: its write-enable latch toggles (status %1)</source>
        <translation>Ein 25xx-SPI-EEPROM: sein Write-Enable-Latch schaltet um (Status %1)</translation>
    </message>
    <message>
        <source>A 93Cxx is not looked for: it has no ID, and instructions of a guessed width could be taken as a write; choose its part and organisation</source>
        <translation>Nach einem 93Cxx wird nicht gesucht: er hat keine ID, und Befehle mit geratener Breite könnten als Schreibbefehl verstanden werden; wählen Sie seinen Typ und seine Organisation</translation>
    </message>
    <message>
        <source>Chip still busy after writing the word at %1</source>
        <translation>Chip nach dem Schreiben des Worts bei %1 noch beschäftigt</translation>
    </message>
    <message>
        <source>Choose the part printed on the chip</source>
        <translation>Wählen Sie den Typ, der auf dem Chip steht</translation>
    </message>
    <message>
        <source>DO reads low while the chip is not selected: check that the 93xx adapter sits the right way round in the 25xx socket and the chip in it</source>
        <translation>DO liest sich low, obwohl der Chip nicht ausgewählt ist: prüfen Sie, dass der 93xx-Adapter richtig herum im 25xx-Sockel sitzt und der Chip in ihm</translation>
    </message>
    <message>
        <source>Erasing %1 bytes</source>
        <translation>Lösche %1 Bytes</translation>
    </message>
    <message>
        <source>Its address width cannot be told: the contents read alike</source>
        <translation>Seine Adressbreite lässt sich nicht erkennen: der Inhalt liest sich überall gleich</translation>
    </message>
    <message>
        <source>Its page size cannot be told without writing: writes are cut at %1 bytes (as %2), safe on every part of this size</source>
        <translation>Seine Seitengröße lässt sich ohne Schreiben nicht erkennen: Schreibvorgänge werden nach %1 Bytes geteilt (wie beim %2), sicher bei jedem Typ dieser Größe</translation>
    </message>
    <message>
        <source>No 93Cxx answered</source>
        <translation>Kein 93Cxx hat geantwortet</translation>
    </message>
    <message>
        <source>No SPI EEPROM answered</source>
        <translation>Kein SPI-EEPROM hat geantwortet</translation>
    </message>
    <message>
        <source>No SPI EEPROM: no write-enable latch toggled</source>
        <translation>Kein SPI-EEPROM: kein Write-Enable-Latch hat umgeschaltet</translation>
    </message>
    <message>
        <source>The 93Cxx&apos;s DO is held low</source>
        <translation>DO des 93Cxx wird low gehalten</translation>
    </message>
    <message>
        <source>The chip already holds the image</source>
        <translation>Der Chip enthält das Abbild bereits</translation>
    </message>
    <message>
        <source>The chip is write-protected (%1)</source>
        <translation>Der Chip ist schreibgeschützt (%1)</translation>
    </message>
    <message>
        <source>Verified the changed pages</source>
        <translation>Geänderte Seiten verifiziert</translation>
    </message>
    <message>
        <source>Verified the changed words</source>
        <translation>Geänderte Wörter verifiziert</translation>
    </message>
    <message>
        <source>Write failed at the page at %1</source>
        <translation>Schreiben der Seite bei %1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>Write failed at the word at %1</source>
        <translation>Schreiben des Worts bei %1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>no 93Cxx answered (no dummy 0 bit after READ): check the chip in the 93xx adapter, that pin 1 sits at the marked corner, and that it is organised as x%1 (its ORG pin)</source>
        <translation>kein 93Cxx hat geantwortet (kein Dummy-0-Bit nach READ): prüfen Sie den Chip im 93xx-Adapter, dass Pin 1 an der markierten Ecke sitzt und dass er als x%1 organisiert ist (sein ORG-Pin)</translation>
    </message>
    <message>
        <source>no SPI EEPROM answered</source>
        <translation>kein SPI-EEPROM hat geantwortet</translation>
    </message>
    <message>
        <source>no SPI EEPROM answered (its write-enable latch did not toggle): check the chip, that pin 1 sits at the socket&apos;s marked corner, and that the clip grips every pin</source>
        <translation>kein SPI-EEPROM hat geantwortet (sein Write-Enable-Latch hat nicht umgeschaltet): prüfen Sie den Chip, dass Pin 1 an der markierten Ecke des Sockels sitzt und dass die Klemme jeden Pin greift</translation>
    </message>
    <message>
        <source>stopped before the page at %1: every page before it holds the new image, it and those after it their old bytes; %2 pages written</source>
        <translation>angehalten vor der Seite bei %1: jede Seite davor enthält das neue Abbild, sie und die folgenden ihre alten Bytes; %2 Seiten geschrieben</translation>
    </message>
    <message>
        <source>stopped before the word at %1: every word before it holds the new image, it and those after it their old bytes; %2 words written</source>
        <translation>angehalten vor dem Wort bei %1: jedes Wort davor enthält das neue Abbild, es und die folgenden ihre alten Bytes; %2 Wörter geschrieben</translation>
    </message>
    <message>
        <source>the 93Cxx stopped answering during the read (no dummy 0 bit); check the adapter and the clip, then read again</source>
        <translation>der 93Cxx hat während des Lesens aufgehört zu antworten (kein Dummy-0-Bit); prüfen Sie den Adapter und die Klemme und lesen Sie dann erneut</translation>
    </message>
    <message>
        <source>the 93Cxx was still busy %1 ms after writing the word at %2, longer than its data sheet allows; power it off and on again and retry</source>
        <translation>der 93Cxx war %1 ms nach dem Schreiben des Worts bei %2 noch beschäftigt, länger als sein Datenblatt erlaubt; schalten Sie ihn aus und wieder ein und versuchen Sie es erneut</translation>
    </message>
    <message>
        <source>the EEPROM was still busy %1 s after %2, longer than its data sheet allows; power it off and on again and retry</source>
        <translation>das EEPROM war %1 s nach %2 noch beschäftigt, länger als sein Datenblatt erlaubt; schalten Sie es aus und wieder ein und versuchen Sie es erneut</translation>
    </message>
    <message>
        <source>the adapter was disconnected; plug it in again and retry</source>
        <translation>der Adapter wurde getrennt; stecken Sie ihn wieder ein und versuchen Sie es erneut</translation>
    </message>
    <message>
        <source>the block protection could not be put back (%1)</source>
        <translation>der Blockschutz konnte nicht wiederhergestellt werden (%1)</translation>
    </message>
    <message>
        <source>the chip is write-protected (%1: %2 and up); run again with --unprotect to clear its block protection</source>
        <translation>der Chip ist schreibgeschützt (%1: ab %2); führen Sie den Befehl erneut mit --unprotect aus, um seinen Blockschutz aufzuheben</translation>
    </message>
    <message>
        <source>the chip kept its block protection (%1): its WP pin (3) may be held low, or WPEN locks the status register</source>
        <translation>der Chip hat seinen Blockschutz behalten (%1): sein WP-Pin (3) wird vielleicht low gehalten, oder WPEN sperrt das Statusregister</translation>
    </message>
    <message>
        <source>writing the page at %1</source>
        <translation>dem Schreiben der Seite bei %1</translation>
    </message>
</context>
<context>
    <name>ChipOperation</name>
    <message>
        <source>%1 CH341A adapters found; using the one at %2</source>
        <translation>%1 CH341A-Adapter gefunden; verwende den an %2</translation>
    </message>
    <message>
        <source>stopped before the adapter was opened</source>
        <translation>angehalten, bevor der Adapter geöffnet wurde</translation>
    </message>
</context>
<context>
    <name>DifferenceActions</name>
    <message>
        <source>No differences are marked</source>
        <translation>Keine Unterschiede markiert</translation>
    </message>
    <message>
        <source>No difference after the cursor</source>
        <translation>Kein Unterschied nach dem Cursor</translation>
    </message>
    <message>
        <source>No difference before the cursor</source>
        <translation>Kein Unterschied vor dem Cursor</translation>
    </message>
    <message>
        <source>Difference %1 of %2</source>
        <translation>Unterschied %1 von %2</translation>
    </message>
    <message>
        <source>No byte differs</source>
        <translation>Kein Byte unterscheidet sich</translation>
    </message>
    <message>
        <source>1 byte differs</source>
        <translation>1 Byte unterscheidet sich</translation>
    </message>
    <message>
        <source>%1 bytes differ in one place</source>
        <translation>%1 Bytes unterscheiden sich an einer Stelle</translation>
    </message>
    <message>
        <source>%1 bytes differ in %2 places</source>
        <translation>%1 Bytes unterscheiden sich an %2 Stellen</translation>
    </message>
    <message>
        <source>; the file is %1 bytes longer than the document, its last %1 bytes were not compared</source>
        <translation>; die Datei ist %1 Bytes länger als das Dokument, ihre letzten %1 Bytes wurden nicht verglichen</translation>
    </message>
    <message>
        <source>; the file is %1 bytes shorter than the document, whose last %1 bytes were not compared</source>
        <translation>; die Datei ist %1 Bytes kürzer als das Dokument, dessen letzte %1 Bytes nicht verglichen wurden</translation>
    </message>
    <message>
        <source>Compare Document with &amp;File...</source>
        <translation>Dokument mit &amp;Datei vergleichen...</translation>
    </message>
    <message>
        <source>Mark the bytes where the document differs from a file</source>
        <translation>Die Bytes markieren, in denen sich das Dokument von einer Datei unterscheidet</translation>
    </message>
    <message>
        <source>Compare Document with File</source>
        <translation>Dokument mit Datei vergleichen</translation>
    </message>
    <message>
        <source>&amp;Next Difference</source>
        <translation>&amp;Nächster Unterschied</translation>
    </message>
    <message>
        <source>&amp;Previous Difference</source>
        <translation>&amp;Vorheriger Unterschied</translation>
    </message>
    <message>
        <source>Cannot read file %1:
%2</source>
        <translation>Datei %1 kann nicht gelesen werden:
%2</translation>
    </message>
</context>
<context>
    <name>EepromSize</name>
    <message>
        <source>%1  %2, page %3  %4</source>
        <translation>%1  %2, Seite %3  %4</translation>
    </message>
    <message>
        <source>%1 MiB</source>
        <translation>%1 MiB</translation>
    </message>
    <message>
        <source>%1 KiB</source>
        <translation>%1 KiB</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>Part number:</source>
        <translation>Teilenummer:</translation>
    </message>
    <message>
        <source>any maker</source>
        <translation>jeder Hersteller</translation>
    </message>
    <message>
        <source>e.g. 24LC512</source>
        <translation>z. B. 24LC512</translation>
    </message>
    <message>
        <source>SPI flash</source>
        <translation>SPI-Flash</translation>
    </message>
    <message>
        <source>Detect</source>
        <translation>Erkennen</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>24c01</source>
        <translation>24c01</translation>
    </message>
    <message>
        <source>24c02</source>
        <translation>24c02</translation>
    </message>
    <message>
        <source>24c04</source>
        <translation>24c04</translation>
    </message>
    <message>
        <source>24c08</source>
        <translation>24c08</translation>
    </message>
    <message>
        <source>24c16</source>
        <translation>24c16</translation>
    </message>
    <message>
        <source>24c32</source>
        <translation>24c32</translation>
    </message>
    <message>
        <source>24c64</source>
        <translation>24c64</translation>
    </message>
    <message>
        <source>24c128</source>
        <translation>24c128</translation>
    </message>
    <message>
        <source>24c256</source>
        <translation>24c256</translation>
    </message>
    <message>
        <source>24c512</source>
        <translation>24c512</translation>
    </message>
    <message>
        <source>EEPROM</source>
        <translation>EEPROM</translation>
    </message>
    <message>
        <source>model</source>
        <translation>Modell</translation>
    </message>
    <message>
        <source>x8 or x16</source>
        <translation>x8 oder x16</translation>
    </message>
    <message>
        <source>x8</source>
        <translation>x8</translation>
    </message>
    <message>
        <source>x16</source>
        <translation>x16</translation>
    </message>
    <message>
        <source>%1  %2, %3  %4</source>
        <translation>%1  %2, %3  %4</translation>
    </message>
</context>
<context>
    <name>FlashRegions</name>
    <message>
        <source>area %1 (%2) lies beyond the image: left out</source>
        <translation>Bereich %1 (%2) liegt jenseits des Abbilds: ausgelassen</translation>
    </message>
    <message>
        <source>the flash descriptor&apos;s region table (at %1) is broken</source>
        <translation>Die Regionstabelle des Flash-Deskriptors (bei %1) ist defekt</translation>
    </message>
    <message>
        <source>region %1 (%2) lies beyond the image: left out</source>
        <translation>Region %1 (%2) liegt jenseits des Abbilds: ausgelassen</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>Zeile %1: %2</translation>
    </message>
    <message>
        <source>expected &quot;start:end name&quot;</source>
        <translation>„Anfang:Ende Name“ erwartet</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a hexadecimal address</source>
        <translation>„%1“ ist keine hexadezimale Adresse</translation>
    </message>
    <message>
        <source>region %1 ends (%2) before it starts (%3)</source>
        <translation>Region %1 endet (%2), bevor sie beginnt (%3)</translation>
    </message>
    <message>
        <source>region %1 (%2) lies beyond the chip (%3 bytes)</source>
        <translation>Region %1 (%2) liegt jenseits des Chips (%3 Bytes)</translation>
    </message>
    <message>
        <source>the name %1 is already used on line %2</source>
        <translation>Der Name %1 ist schon in Zeile %2 vergeben</translation>
    </message>
    <message>
        <source>region %1 overlaps %2 (line %3)</source>
        <translation>Region %1 überschneidet sich mit %2 (Zeile %3)</translation>
    </message>
</context>
<context>
    <name>GoToDialog</name>
    <message>
        <source>Go to Address</source>
        <translation>Gehe zu Adresse</translation>
    </message>
    <message>
        <source>Hex as the address column shows it: 1F0, 0x1F0 or 1F0h.
Decimal with a leading #: #496.
From the cursor: +10, -0x10 or +#16.</source>
        <translation>Hex wie in der Adressspalte: 1F0, 0x1F0 oder 1F0h.
Dezimal mit vorangestelltem #: #496.
Vom Cursor aus: +10, -0x10 oder +#16.</translation>
    </message>
    <message>
        <source>&amp;Go</source>
        <translation>&amp;Springen</translation>
    </message>
    <message>
        <source>Goes to %1 (%2).</source>
        <translation>Springt zu %1 (%2).</translation>
    </message>
    <message>
        <source>The cursor is at %1; the last address is %2.</source>
        <translation>Der Cursor steht bei %1; die letzte Adresse ist %2.</translation>
    </message>
    <message>
        <source>Not an address: type hex digits (1F0, 0x1F0, 1F0h) or # and decimal digits (#496).</source>
        <translation>Keine Adresse: Hex-Ziffern (1F0, 0x1F0, 1F0h) oder # und Dezimalziffern (#496) eingeben.</translation>
    </message>
    <message>
        <source>The number is too large for an address.</source>
        <translation>Die Zahl ist zu groß für eine Adresse.</translation>
    </message>
    <message>
        <source>That is before the start of the document: the cursor is at %1.</source>
        <translation>Das liegt vor dem Anfang des Dokuments: der Cursor steht bei %1.</translation>
    </message>
    <message>
        <source>%1 is past the end of the document: the last address is %2.</source>
        <translation>%1 liegt hinter dem Ende des Dokuments: die letzte Adresse ist %2.</translation>
    </message>
    <message>
        <source>The document is empty.</source>
        <translation>Das Dokument ist leer.</translation>
    </message>
    <message>
        <source>Type an address first.</source>
        <translation>Bitte zuerst eine Adresse eingeben.</translation>
    </message>
</context>
<context>
    <name>ImageFileIo</name>
    <message>
        <source>Image files (*.bin *.rom *.eep *.hex *.ihex *.ihx *.srec *.s19 *.s28 *.s37 *.mot);;Raw images (*.bin *.rom *.eep);;Intel HEX (*.hex *.ihex *.ihx);;Motorola S-record (*.srec *.s19 *.s28 *.s37 *.mot);;All Files (*)</source>
        <translation>Abbilddateien (*.bin *.rom *.eep *.hex *.ihex *.ihx *.srec *.s19 *.s28 *.s37 *.mot);;Rohabbilder (*.bin *.rom *.eep);;Intel HEX (*.hex *.ihex *.ihx);;Motorola S-Record (*.srec *.s19 *.s28 *.s37 *.mot);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Raw images (*.bin *.rom *.eep);;Intel HEX (*.hex *.ihex *.ihx);;Motorola S-record (*.srec *.s19 *.s28 *.s37 *.mot);;All Files (*)</source>
        <translation>Rohabbilder (*.bin *.rom *.eep);;Intel HEX (*.hex *.ihex *.ihx);;Motorola S-Record (*.srec *.s19 *.s28 *.s37 *.mot);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>The file is too large for an image in hex records</source>
        <translation>Die Datei ist zu groß für ein Abbild in Hex-Datensätzen</translation>
    </message>
    <message>
        <source>%1 bytes after the last record filled with 0xFF</source>
        <translation>%1 Bytes nach dem letzten Datensatz mit 0xFF gefüllt</translation>
    </message>
</context>
<context>
    <name>ImageFormats</name>
    <message>
        <source>Line %1: &apos;%2&apos; is not a hex digit.</source>
        <translation>Zeile %1: &apos;%2&apos; ist keine Hex-Ziffer.</translation>
    </message>
    <message>
        <source>Line %1: the record has an odd number of hex digits.</source>
        <translation>Zeile %1: Der Datensatz hat eine ungerade Anzahl Hex-Ziffern.</translation>
    </message>
    <message>
        <source>Line %1: the bytes at %2-%3 lie beyond the %4 bytes the image can hold.</source>
        <translation>Zeile %1: Die Bytes bei %2-%3 liegen jenseits der %4 Bytes, die das Abbild fassen kann.</translation>
    </message>
    <message>
        <source>Line %1: the bytes at %2-%3 overlap an earlier record.</source>
        <translation>Zeile %1: Die Bytes bei %2-%3 überschneiden sich mit einem früheren Datensatz.</translation>
    </message>
    <message>
        <source>Line %1: a record follows the end-of-file record.</source>
        <translation>Zeile %1: Auf den Dateiende-Datensatz folgt ein weiterer Datensatz.</translation>
    </message>
    <message>
        <source>Line %1: an Intel HEX record starts with &apos;:&apos;.</source>
        <translation>Zeile %1: Ein Intel-HEX-Datensatz beginnt mit &apos;:&apos;.</translation>
    </message>
    <message>
        <source>Line %1: the record is too short.</source>
        <translation>Zeile %1: Der Datensatz ist zu kurz.</translation>
    </message>
    <message>
        <source>Line %1: the length byte says %2 data bytes, the record holds %3.</source>
        <translation>Zeile %1: Das Längenbyte nennt %2 Datenbytes, der Datensatz enthält %3.</translation>
    </message>
    <message>
        <source>Line %1: the checksum is %2, the record&apos;s bytes give %3.</source>
        <translation>Zeile %1: Die Prüfsumme ist %2, die Bytes des Datensatzes ergeben %3.</translation>
    </message>
    <message>
        <source>Line %1: a type %2 record must hold %3 data bytes, this one holds %4.</source>
        <translation>Zeile %1: Ein Datensatz vom Typ %2 muss %3 Datenbytes enthalten, dieser enthält %4.</translation>
    </message>
    <message>
        <source>Line %1: an S%2 record must hold no data bytes, this one holds %3.</source>
        <translation>Zeile %1: Ein S%2-Datensatz darf keine Datenbytes enthalten, dieser enthält %3.</translation>
    </message>
    <message>
        <source>Line %1: unknown record type %2.</source>
        <translation>Zeile %1: Unbekannter Datensatztyp %2.</translation>
    </message>
    <message>
        <source>The end-of-file record (:00000001FF) is missing.</source>
        <translation>Der Dateiende-Datensatz (:00000001FF) fehlt.</translation>
    </message>
    <message>
        <source>Line %1: a record follows the end record.</source>
        <translation>Zeile %1: Auf den Ende-Datensatz folgt ein weiterer Datensatz.</translation>
    </message>
    <message>
        <source>Line %1: an S-record starts with &apos;S&apos; and its type digit.</source>
        <translation>Zeile %1: Ein S-Record beginnt mit &apos;S&apos; und seiner Typziffer.</translation>
    </message>
    <message>
        <source>Line %1: unknown record type S%2.</source>
        <translation>Zeile %1: Unbekannter Datensatztyp S%2.</translation>
    </message>
    <message>
        <source>Line %1: the length byte says %2 bytes follow, the record holds %3.</source>
        <translation>Zeile %1: Das Längenbyte nennt %2 folgende Bytes, der Datensatz enthält %3.</translation>
    </message>
    <message>
        <source>Line %1: the count record says %2 data records, the file has %3 before it.</source>
        <translation>Zeile %1: Der Zähl-Datensatz nennt %2 Datensätze, die Datei hat %3 davor.</translation>
    </message>
    <message>
        <source>The end record (S7, S8 or S9) is missing.</source>
        <translation>Der Ende-Datensatz (S7, S8 oder S9) fehlt.</translation>
    </message>
    <message>
        <source>The file holds %1 bytes, more than the %2 the image can hold.</source>
        <translation>Die Datei enthält %1 Bytes, mehr als die %2, die das Abbild fassen kann.</translation>
    </message>
    <message>
        <source>%1 bytes not in the file were filled with 0xFF: %2</source>
        <translation>%1 Bytes, die nicht in der Datei stehen, wurden mit 0xFF gefüllt: %2</translation>
    </message>
    <message>
        <source> and %1 more stretches</source>
        <translation> und %1 weitere Bereiche</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;Detect</source>
        <translation>&amp;Erkennen</translation>
    </message>
    <message>
        <source>Tell which chip is in the socket, without writing</source>
        <translation>Zeigt, welcher Chip im Sockel steckt, ohne zu schreiben</translation>
    </message>
    <message>
        <source>About QHexEdit</source>
        <translation>Über QHexEdit</translation>
    </message>
    <message>
        <source>The QHexEdit example is a short Demo of the QHexEdit Widget.</source>
        <translation>Das QHexEdit-Beispiel ist eine kurze Vorführung des QHexEdit-Widgets.</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Überschreiben</translation>
    </message>
    <message>
        <source>Insert</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>Cannot read file %1:
%2.</source>
        <translation>Datei %1 kann nicht gelesen werden:
%2.</translation>
    </message>
    <message>
        <source>File loaded</source>
        <translation>Datei geladen</translation>
    </message>
    <message>
        <source>Cannot write file %1.</source>
        <translation>Datei %1 kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>File saved</source>
        <translation>Datei gespeichert</translation>
    </message>
    <message>
        <source>Save To Readable File</source>
        <translation>Als lesbare Datei speichern</translation>
    </message>
    <message>
        <source>Cannot write file %1:
%2.</source>
        <translation>Datei %1 kann nicht geschrieben werden:
%2.</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>Open an existing file</source>
        <translation>Eine vorhandene Datei öffnen</translation>
    </message>
    <message>
        <source>&amp;Read...</source>
        <translation>&amp;Lesen...</translation>
    </message>
    <message>
        <source>Read from EEPROM</source>
        <translation>Aus dem EEPROM lesen</translation>
    </message>
    <message>
        <source>&amp;Write...</source>
        <translation>&amp;Schreiben...</translation>
    </message>
    <message>
        <source>Write to EEPROM</source>
        <translation>In das EEPROM schreiben</translation>
    </message>
    <message>
        <source>&amp;Select...</source>
        <translation>&amp;Auswählen...</translation>
    </message>
    <message>
        <source>Select EEPROM type</source>
        <translation>EEPROM-Typ auswählen</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>S&amp;peichern</translation>
    </message>
    <message>
        <source>Save the document to disk</source>
        <translation>Das Dokument speichern</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>Save the document under a new name</source>
        <translation>Das Dokument unter neuem Namen speichern</translation>
    </message>
    <message>
        <source>Save &amp;Readable...</source>
        <translation>&amp;Lesbar speichern...</translation>
    </message>
    <message>
        <source>Save document in readable form</source>
        <translation>Das Dokument in lesbarer Form speichern</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Exit the application</source>
        <translation>Das Programm beenden</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>&amp;Save Selection Readable...</source>
        <translation>Auswahl lesbar &amp;speichern...</translation>
    </message>
    <message>
        <source>Save selection in readable form</source>
        <translation>Die Auswahl in lesbarer Form speichern</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>Show the application&apos;s About box</source>
        <translation>Informationen über das Programm anzeigen</translation>
    </message>
    <message>
        <source>About &amp;Qt</source>
        <translation>Über &amp;Qt</translation>
    </message>
    <message>
        <source>Show the Qt library&apos;s About box</source>
        <translation>Informationen über die Qt-Bibliothek anzeigen</translation>
    </message>
    <message>
        <source>&amp;Find/Replace</source>
        <translation>&amp;Suchen/Ersetzen</translation>
    </message>
    <message>
        <source>Show the Dialog for finding and replacing</source>
        <translation>Den Dialog zum Suchen und Ersetzen anzeigen</translation>
    </message>
    <message>
        <source>Find &amp;next</source>
        <translation>&amp;Weitersuchen</translation>
    </message>
    <message>
        <source>Find next occurrence of the searched pattern</source>
        <translation>Das nächste Vorkommen des Suchmusters finden</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message>
        <source>Show the Dialog to select applications options</source>
        <translation>Den Dialog mit den Einstellungen anzeigen</translation>
    </message>
    <message>
        <source>&amp;Programmer</source>
        <translation>&amp;Programmiergerät</translation>
    </message>
    <message>
        <source>Progmammer connecting info</source>
        <translation>Verbindung zum Programmiergerät prüfen</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Chip</source>
        <translation>Chip</translation>
    </message>
    <message>
        <source>Chip:</source>
        <translation>Chip:</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>Adresse:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>Mode:</source>
        <translation>Modus:</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>&amp;Verify</source>
        <translation>&amp;Verifizieren</translation>
    </message>
    <message>
        <source>Compare the EEPROM with the editor</source>
        <translation>EEPROM mit dem Editor vergleichen</translation>
    </message>
    <message>
        <source>&amp;Compare with File...</source>
        <translation>Mit Datei &amp;vergleichen...</translation>
    </message>
    <message>
        <source>Compare the EEPROM with a file</source>
        <translation>EEPROM mit einer Datei vergleichen</translation>
    </message>
    <message>
        <source>&amp;Erase...</source>
        <translation>&amp;Löschen...</translation>
    </message>
    <message>
        <source>Fill the EEPROM with 0xFF</source>
        <translation>EEPROM mit 0xFF füllen</translation>
    </message>
    <message>
        <source>&amp;Blank Check</source>
        <translation>&amp;Leerprüfung</translation>
    </message>
    <message>
        <source>Check that every byte of the EEPROM is 0xFF</source>
        <translation>Prüfen, ob jedes Byte des EEPROM 0xFF ist</translation>
    </message>
    <message>
        <source>&amp;Chip</source>
        <translation>&amp;Chip</translation>
    </message>
    <message>
        <source>Not a regular file</source>
        <translation>Keine reguläre Datei</translation>
    </message>
    <message>
        <source>The file does not report its size</source>
        <translation>Die Datei gibt ihre Größe nicht an</translation>
    </message>
    <message>
        <source>Cannot write file %1:
The document&apos;s file %2 was changed by another program, so its unchanged bytes are no longer known. Reload it first.</source>
        <translation>Kann Datei %1 nicht schreiben:
Die Datei %2 des Dokuments wurde von einem anderen Programm geändert, daher sind ihre unveränderten Bytes nicht mehr bekannt. Laden Sie sie zuerst neu.</translation>
    </message>
    <message>
        <source>Cannot write to the chip:
The document&apos;s file %1 was changed by another program, so its unchanged bytes are no longer known. Reload it first.</source>
        <translation>Kann nicht auf den Chip schreiben:
Die Datei %1 des Dokuments wurde von einem anderen Programm geändert, daher sind ihre unveränderten Bytes nicht mehr bekannt. Laden Sie sie zuerst neu.</translation>
    </message>
    <message>
        <source>%1 was changed by another program.</source>
        <translation>%1 wurde von einem anderen Programm geändert.</translation>
    </message>
    <message>
        <source>Its unchanged bytes are no longer known: saving, exporting, copying and writing to the chip are refused until it is reloaded.</source>
        <translation>Ihre unveränderten Bytes sind nicht mehr bekannt: Speichern, Exportieren, Kopieren und Schreiben auf den Chip werden verweigert, bis sie neu geladen ist.</translation>
    </message>
    <message>
        <source>File changed</source>
        <translation>Datei geändert</translation>
    </message>
    <message>
        <source>&amp;Reload</source>
        <translation>&amp;Neu laden</translation>
    </message>
    <message>
        <source>Load the changed file again</source>
        <translation>Die geänderte Datei erneut laden</translation>
    </message>
    <message>
        <source>The document</source>
        <translation>Das Dokument</translation>
    </message>
    <message>
        <source>%1 has unsaved changes.
Do you want to save them?</source>
        <translation>%1 hat ungespeicherte Änderungen.
Möchten Sie sie speichern?</translation>
    </message>
    <message>
        <source>%1 has unsaved changes.
Reloading the file loses them.</source>
        <translation>%1 hat ungespeicherte Änderungen.
Beim erneuten Laden der Datei gehen sie verloren.</translation>
    </message>
    <message>
        <source>&amp;Go to Address...</source>
        <translation>&amp;Gehe zu Adresse...</translation>
    </message>
    <message>
        <source>Move the cursor to an address</source>
        <translation>Den Cursor zu einer Adresse bewegen</translation>
    </message>
    <message>
        <source>Read from flash</source>
        <translation>Aus dem Flash lesen</translation>
    </message>
    <message>
        <source>Write to flash</source>
        <translation>In den Flash schreiben</translation>
    </message>
    <message>
        <source>Compare the flash with the editor</source>
        <translation>Flash mit dem Editor vergleichen</translation>
    </message>
    <message>
        <source>Compare the flash with a file</source>
        <translation>Flash mit einer Datei vergleichen</translation>
    </message>
    <message>
        <source>Fill the flash with 0xFF</source>
        <translation>Flash mit 0xFF füllen</translation>
    </message>
    <message>
        <source>Check that every byte of the flash is 0xFF</source>
        <translation>Prüfen, ob jedes Byte des Flash 0xFF ist</translation>
    </message>
</context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>QHexEdit - Options</source>
        <translation>QHexEdit - Einstellungen</translation>
    </message>
    <message>
        <source>Flags</source>
        <translation>Schalter</translation>
    </message>
    <message>
        <source>Overwrite Mode</source>
        <translation>Überschreibmodus</translation>
    </message>
    <message>
        <source>Address Area</source>
        <translation>Adressbereich</translation>
    </message>
    <message>
        <source>Higlighting</source>
        <translation>Hervorhebung</translation>
    </message>
    <message>
        <source>Ascii Area</source>
        <translation>ASCII-Bereich</translation>
    </message>
    <message>
        <source>ReadOnly</source>
        <translation>Schreibgeschützt</translation>
    </message>
    <message>
        <source>Colors and Fonts</source>
        <translation>Farben und Schriften</translation>
    </message>
    <message>
        <source>Highlighting Color</source>
        <translation>Farbe der Hervorhebung</translation>
    </message>
    <message>
        <source>Address Area Color</source>
        <translation>Farbe des Adressbereichs</translation>
    </message>
    <message>
        <source>Selection Color</source>
        <translation>Farbe der Auswahl</translation>
    </message>
    <message>
        <source>Widget Font</source>
        <translation>Schrift des Editors</translation>
    </message>
    <message>
        <source>01 23 45 67 89 ab cd ef</source>
        <translation>01 23 45 67 89 ab cd ef</translation>
    </message>
    <message>
        <source>Address Area Width</source>
        <translation>Breite des Adressbereichs</translation>
    </message>
    <message>
        <source>Hex Area</source>
        <translation>Hex-Bereich</translation>
    </message>
    <message>
        <source>Bytes per Line</source>
        <translation>Bytes pro Zeile</translation>
    </message>
    <message>
        <source>Chip</source>
        <translation>Chip</translation>
    </message>
    <message>
        <source>Verify after write</source>
        <translation>Nach dem Schreiben verifizieren</translation>
    </message>
    <message>
        <source>Fast write (poll the chip instead of waiting 10 ms a page)</source>
        <translation>Schnell schreiben (Chip abfragen statt 10 ms je Seite warten)</translation>
    </message>
    <message>
        <source>Bus speed 400 kHz (instead of 100 kHz)</source>
        <translation>Busgeschwindigkeit 400 kHz (statt 100 kHz)</translation>
    </message>
    <message>
        <source>Keep the chip&apos;s old contents before writing</source>
        <translation>Alten Inhalt des Chips vor dem Schreiben sichern</translation>
    </message>
    <message>
        <source>Before a write or an erase changes the chip, the bytes it replaces are saved in ~/.local/share/chipquill/backups (the newest 50 are kept).</source>
        <translation>Bevor Schreiben oder Löschen den Chip ändert, werden die ersetzten Bytes in ~/.local/share/chipquill/backups gesichert (die neuesten 50 bleiben erhalten).</translation>
    </message>
    <message>
        <source>Read flash chips twice to check the clip&apos;s contact</source>
        <translation>Flash-Chips zweimal lesen, um den Kontakt der Klemme zu prüfen</translation>
    </message>
    <message>
        <source>A clip that touches badly reads differently each time: when the two reads differ, the read fails and the editor keeps what it held.</source>
        <translation>Eine Klemme mit schlechtem Kontakt liest jedes Mal anders: Weichen die beiden Lesevorgänge ab, schlägt das Lesen fehl und der Editor behält seinen Inhalt.</translation>
    </message>
    <message>
        <source>16-bit words low byte first</source>
        <translation>16-Bit-Wörter mit dem niederwertigen Byte zuerst</translation>
    </message>
    <message>
        <source>93Cxx chips in x16: each word goes into the image low byte first instead of as the chip sends it (high byte first).</source>
        <translation>93Cxx-Chips in x16: Jedes Wort kommt mit dem niederwertigen Byte zuerst ins Abbild statt so, wie der Chip es sendet (höherwertiges Byte zuerst).</translation>
    </message>
</context>
<context>
    <name>Programmer</name>
    <message>
        <source>EEPROM model</source>
        <translation>EEPROM-Modell</translation>
    </message>
    <message>
        <source>Programmer:</source>
        <translation>Programmiergerät:</translation>
    </message>
    <message>
        <source>Found..</source>
        <translation>Gefunden..</translation>
    </message>
    <message>
        <source>Save log…</source>
        <translation>Protokoll speichern…</translation>
    </message>
    <message>
        <source>%1 - %2/s - %3 left</source>
        <translation>%1 - %2/s - noch %3</translation>
    </message>
    <message>
        <source>Save log</source>
        <translation>Protokoll speichern</translation>
    </message>
    <message>
        <source>Cannot write file %1:
%2.</source>
        <translation>Datei %1 kann nicht geschrieben werden:
%2.</translation>
    </message>
    <message>
        <source>%1% - cancelled</source>
        <translation>%1% - abgebrochen</translation>
    </message>
    <message>
        <source>%1 of %2 bytes</source>
        <translation>%1 von %2 Bytes</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>RecentFiles</name>
    <message>
        <source>Open Rece&amp;nt</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>&amp;Clear List</source>
        <translation>Liste &amp;leeren</translation>
    </message>
    <message>
        <source>Forget the files opened and saved recently</source>
        <translation>Die zuletzt geöffneten und gespeicherten Dateien vergessen</translation>
    </message>
</context>
<context>
    <name>SearchDialog</name>
    <message>
        <source>QHexEdit - Find/Replace</source>
        <translation>QHexEdit - Suchen/Ersetzen</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Hex</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>UTF-8</source>
        <translation>UTF-8</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>&amp;Backwards</source>
        <translation>&amp;Rückwärts</translation>
    </message>
    <message>
        <source>&amp;Prompt on replace</source>
        <translation>Vor dem Ersetzen &amp;fragen</translation>
    </message>
    <message>
        <source>&amp;Find</source>
        <translation>&amp;Suchen</translation>
    </message>
    <message>
        <source>F3</source>
        <translation>F3</translation>
    </message>
    <message>
        <source>&amp;Replace</source>
        <translation>&amp;Ersetzen</translation>
    </message>
    <message>
        <source>Replace &amp;All</source>
        <translation>&amp;Alle ersetzen</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>S&amp;chließen</translation>
    </message>
    <message>
        <source>QHexEdit</source>
        <translation>QHexEdit</translation>
    </message>
    <message>
        <source>Replace occurrence?</source>
        <translation>Dieses Vorkommen ersetzen?</translation>
    </message>
    <message>
        <source>%1 occurrences replaced.</source>
        <translation>%1 Vorkommen ersetzt.</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>The settings cannot be kept: %1 is not a regular file, so it is left alone.</source>
        <translation>Die Einstellungen können nicht gespeichert werden: %1 ist keine reguläre Datei und bleibt unberührt.</translation>
    </message>
    <message>
        <source>The settings cannot be kept: %1 (%2).</source>
        <translation>Die Einstellungen können nicht gespeichert werden: %1 (%2).</translation>
    </message>
</context>
<context>
    <name>StatusBits</name>
    <message>
        <source>an erase, program or status write is running</source>
        <translation>ein Löschen, Programmieren oder Statusschreiben läuft</translation>
    </message>
    <message>
        <source>write enable latch: set by 06h, cleared when a write ends</source>
        <translation>Schreibfreigabe: durch 06h gesetzt, nach jedem Schreiben gelöscht</translation>
    </message>
    <message>
        <source>block protect: with the other BP bits selects the protected part of the array</source>
        <translation>Blockschutz: wählt mit den anderen BP-Bits den geschützten Teil des Speichers</translation>
    </message>
    <message>
        <source>the block-protect bits count from the top (0) or the bottom (1) of the array</source>
        <translation>die Blockschutz-Bits zählen vom oberen (0) oder unteren (1) Ende des Speichers</translation>
    </message>
    <message>
        <source>the block-protect bits count 64 KiB blocks (0) or 4 KiB sectors (1)</source>
        <translation>die Blockschutz-Bits zählen 64-KiB-Blöcke (0) oder 4-KiB-Sektoren (1)</translation>
    </message>
    <message>
        <source>complement protect: protects the rest of the array instead</source>
        <translation>Komplementschutz: schützt stattdessen den Rest des Speichers</translation>
    </message>
    <message>
        <source>quad enable: /WP and /HOLD become IO2 and IO3</source>
        <translation>Quad-Freigabe: /WP und /HOLD werden zu IO2 und IO3</translation>
    </message>
    <message>
        <source>an erase or program is suspended</source>
        <translation>ein Löschen oder Programmieren ist angehalten</translation>
    </message>
    <message>
        <source>security register lock: the security register becomes read-only</source>
        <translation>Sperre des Sicherheitsregisters: das Sicherheitsregister wird schreibgeschützt</translation>
    </message>
    <message>
        <source>status register protect: with /WP low the status registers cannot be written</source>
        <translation>Statusregisterschutz: bei /WP auf Low sind die Statusregister nicht beschreibbar</translation>
    </message>
    <message>
        <source>status register lock: locked until power-down (with SRP0=1, for ever)</source>
        <translation>Statusregistersperre: gesperrt bis zum Abschalten (mit SRP0=1 für immer)</translation>
    </message>
    <message>
        <source>status register write disable: with /WP low the register cannot be written</source>
        <translation>Statusregister-Schreibsperre: bei /WP auf Low ist das Register nicht beschreibbar</translation>
    </message>
    <message>
        <source>where the board holds /WP low, the status registers can no longer be written in the circuit</source>
        <translation>wo die Platine /WP auf Low hält, lassen sich die Statusregister in der Schaltung nicht mehr beschreiben</translation>
    </message>
    <message>
        <source>the status registers stay locked until the chip loses power; where SRP0 is 1 as well, parts that offer it lock them for ever</source>
        <translation>die Statusregister bleiben gesperrt, bis der Chip die Spannung verliert; ist auch SRP0 gesetzt, sperren Bausteine, die das bieten, sie für immer</translation>
    </message>
    <message>
        <source>the security register becomes read-only for ever</source>
        <translation>das Sicherheitsregister wird für immer schreibgeschützt</translation>
    </message>
    <message>
        <source>write protect selection: individual block locks (1) instead of the BP bits (0)</source>
        <translation>Schreibschutzwahl: einzelne Blocksperren (1) statt der BP-Bits (0)</translation>
    </message>
    <message>
        <source>output driver strength, low bit</source>
        <translation>Ausgangstreiberstärke, unteres Bit</translation>
    </message>
    <message>
        <source>output driver strength, high bit</source>
        <translation>Ausgangstreiberstärke, oberes Bit</translation>
    </message>
    <message>
        <source>where the board holds /WP low, the block-protect bits can no longer be changed in the circuit</source>
        <translation>wo die Platine /WP auf Low hält, lassen sich die Blockschutz-Bits in der Schaltung nicht mehr ändern</translation>
    </message>
    <message>
        <source>auto address increment programming is running</source>
        <translation>Programmieren mit automatischer Adresserhöhung läuft</translation>
    </message>
    <message>
        <source>block-protection lock-down: with /WP low the BP bits become read-only</source>
        <translation>Blockschutzsperre: bei /WP auf Low werden die BP-Bits schreibgeschützt</translation>
    </message>
    <message>
        <source>an erase is suspended</source>
        <translation>ein Löschen ist angehalten</translation>
    </message>
    <message>
        <source>a program is suspended</source>
        <translation>ein Programmieren ist angehalten</translation>
    </message>
    <message>
        <source>write protection lock-down is on</source>
        <translation>die Schreibschutzsperre ist aktiv</translation>
    </message>
    <message>
        <source>the security ID is locked</source>
        <translation>die Sicherheits-ID ist gesperrt</translation>
    </message>
    <message>
        <source>I/O configuration: /WP and /HOLD off for quad I/O</source>
        <translation>E/A-Konfiguration: /WP und /HOLD aus für Quad-E/A</translation>
    </message>
    <message>
        <source>block protection volatility: 0 when a block lock is permanent</source>
        <translation>Flüchtigkeit des Blockschutzes: 0, wenn eine Blocksperre dauerhaft ist</translation>
    </message>
    <message>
        <source>write protection enable: with /WP low the block-protection register cannot change</source>
        <translation>Schreibschutzfreigabe: bei /WP auf Low kann sich das Blockschutzregister nicht ändern</translation>
    </message>
    <message>
        <source>software protection status: some sectors protected</source>
        <translation>Softwareschutzstatus: einige Sektoren geschützt</translation>
    </message>
    <message>
        <source>software protection status: with SWP0, all sectors</source>
        <translation>Softwareschutzstatus: mit SWP0 alle Sektoren</translation>
    </message>
    <message>
        <source>the /WP pin: 0 when it is asserted</source>
        <translation>der /WP-Anschluss: 0, wenn er aktiv ist</translation>
    </message>
    <message>
        <source>the last erase or program failed</source>
        <translation>das letzte Löschen oder Programmieren ist fehlgeschlagen</translation>
    </message>
    <message>
        <source>sequential program mode is on</source>
        <translation>der sequentielle Programmiermodus ist aktiv</translation>
    </message>
    <message>
        <source>sector protection registers locked: with /WP low no sector can be unprotected</source>
        <translation>Sektorschutzregister gesperrt: bei /WP auf Low lässt sich kein Sektor entsperren</translation>
    </message>
    <message>
        <source>where the board holds /WP low, no sector can be unprotected in the circuit</source>
        <translation>wo die Platine /WP auf Low hält, lässt sich in der Schaltung kein Sektor mehr entsperren</translation>
    </message>
    <message>
        <source>%1 has %2 status registers, %3 values were given</source>
        <translation>%1 hat %2 Statusregister, %3 Werte wurden angegeben</translation>
    </message>
    <message>
        <source>&quot;%1&quot;: expected NAME=0 or NAME=1</source>
        <translation>„%1“: NAME=0 oder NAME=1 erwartet</translation>
    </message>
    <message>
        <source>%1 has no status bit %2 (writable: %3)</source>
        <translation>%1 hat kein Statusbit %2 (beschreibbar: %3)</translation>
    </message>
    <message>
        <source>%1 is read-only: %2</source>
        <translation>%1 ist nur lesbar: %2</translation>
    </message>
    <message>
        <source>%1 is named twice</source>
        <translation>%1 ist zweimal genannt</translation>
    </message>
    <message>
        <source>%1 is one-time programmable and already set: it cannot be cleared</source>
        <translation>%1 ist nur einmal programmierbar und schon gesetzt: es lässt sich nicht löschen</translation>
    </message>
    <message>
        <source>the chip takes 4-byte addresses now</source>
        <translation>der Chip nimmt jetzt 4-Byte-Adressen</translation>
    </message>
    <message>
        <source>the chip powers up taking 4-byte addresses</source>
        <translation>der Chip startet mit 4-Byte-Adressen</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
</context>
<context>
    <name>RegionsPane</name>
    <message>
        <source>%1 KiB</source>
        <translation>%1 KiB</translation>
    </message>
    <message>
        <source>%1 MiB</source>
        <translation>%1 MiB</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>From the FMAP.</source>
        <translation>Aus der FMAP.</translation>
    </message>
    <message>
        <source>From the Intel flash descriptor.</source>
        <translation>Aus dem Intel-Flash-Deskriptor.</translation>
    </message>
    <message>
        <source>No flash descriptor or FMAP in this image.</source>
        <translation>Kein Flash-Deskriptor und keine FMAP in diesem Abbild.</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>Bereich</translation>
    </message>
    <message>
        <source>Region</source>
        <translation>Region</translation>
    </message>
    <message>
        <source>Region: %1</source>
        <translation>Region: %1</translation>
    </message>
    <message>
        <source>Regions</source>
        <translation>Regionen</translation>
    </message>
    <message>
        <source>Show or hide the regions of a flash image</source>
        <translation>Die Regionen eines Flash-Abbilds zeigen oder verbergen</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
</context>
<context>
    <name>StatusRegistersDialog</name>
    <message>
        <source>%1

Write all the same?</source>
        <translation>%1

Trotzdem schreiben?</translation>
    </message>
    <message>
        <source>%1 (also called %2)</source>
        <translation>%1 (auch %2 genannt)</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1; one-time: once set it can never be cleared</source>
        <translation>%1; einmalig: einmal gesetzt, lässt es sich nie mehr löschen</translation>
    </message>
    <message>
        <source>%1; read-only</source>
        <translation>%1; nur lesbar</translation>
    </message>
    <message>
        <source>&amp;Read</source>
        <translation>&amp;Lesen</translation>
    </message>
    <message>
        <source>&amp;Write</source>
        <translation>&amp;Schreiben</translation>
    </message>
    <message>
        <source>After Write: %1</source>
        <translation>Nach dem Schreiben: %1</translation>
    </message>
    <message>
        <source>Cannot be taken back</source>
        <translation>Nicht rückgängig zu machen</translation>
    </message>
    <message>
        <source>Nothing to write: the ticks are what the chip holds.</source>
        <translation>Nichts zu schreiben: die Häkchen entsprechen dem Chip.</translation>
    </message>
    <message>
        <source>Nothing written.</source>
        <translation>Nichts geschrieben.</translation>
    </message>
    <message>
        <source>Protected range: not known for this family</source>
        <translation>Geschützter Bereich: für diese Familie nicht bekannt</translation>
    </message>
    <message>
        <source>Protected: %1-%2 (%3) by %4</source>
        <translation>Geschützt: %1-%2 (%3) durch %4</translation>
    </message>
    <message>
        <source>Protected: %1-%2 (%3, the whole chip) by %4</source>
        <translation>Geschützt: %1-%2 (%3, der ganze Chip) durch %4</translation>
    </message>
    <message>
        <source>Protected: nothing</source>
        <translation>Geschützt: nichts</translation>
    </message>
    <message>
        <source>Read from the chip.</source>
        <translation>Aus dem Chip gelesen.</translation>
    </message>
    <message>
        <source>Show and set the status register bits of the flash in the socket</source>
        <translation>Die Statusregister-Bits des Flash im Sockel zeigen und setzen</translation>
    </message>
    <message>
        <source>Status &amp;Registers...</source>
        <translation>Status&amp;register...</translation>
    </message>
    <message>
        <source>Status Registers</source>
        <translation>Statusregister</translation>
    </message>
    <message>
        <source>The chip did not take %1: the boxes show what it holds.</source>
        <translation>Der Chip hat %1 nicht übernommen: die Kästchen zeigen, was er enthält.</translation>
    </message>
    <message>
        <source>The chip takes the new bits only until it loses power</source>
        <translation>Der Chip behält die neuen Bits nur, bis er die Spannung verliert</translation>
    </message>
    <message>
        <source>The flash that answers</source>
        <translation>Der Flash, der antwortet</translation>
    </message>
    <message>
        <source>Volatile (until power-off)</source>
        <translation>Flüchtig (bis zum Ausschalten)</translation>
    </message>
    <message>
        <source>Written and read back.</source>
        <translation>Geschrieben und zurückgelesen.</translation>
    </message>
    <message>
        <source>Written until power-off and read back.</source>
        <translation>Bis zum Ausschalten geschrieben und zurückgelesen.</translation>
    </message>
    <message>
        <source>bit %1</source>
        <translation>Bit %1</translation>
    </message>
    <message>
        <source>not used</source>
        <translation>nicht belegt</translation>
    </message>
    <message>
        <source>the chip in the socket is not the one read; read it again</source>
        <translation>der Chip im Sockel ist nicht der gelesene; lesen Sie ihn erneut</translation>
    </message>
</context>
</TS>
