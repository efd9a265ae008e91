<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>APIClientError</name>
    <message>
        <source>The Orvane ERP server returned status %1.</source>
        <translation>Der Orvane-ERP-Server hat mit Status %1 geantwortet.</translation>
    </message>
    <message>
        <source>The Orvane ERP server address is invalid.</source>
        <translation>Die Adresse des Orvane-ERP-Servers ist ungültig.</translation>
    </message>
    <message>
        <source>The Orvane ERP server returned an unreadable response.</source>
        <translation>Der Orvane-ERP-Server hat eine unlesbare Antwort geliefert.</translation>
    </message>
    <message>
        <source>The Orvane ERP server did not respond in time.</source>
        <translation>Der Orvane-ERP-Server hat nicht rechtzeitig geantwortet.</translation>
    </message>
    <message>
        <source>The Orvane ERP server sent data that can&apos;t be read: %1</source>
        <translation>Der Orvane-ERP-Server hat Daten gesendet, die nicht gelesen werden können: %1</translation>
    </message>
    <message>
        <source>The Orvane ERP server address must start with http:// or https://.</source>
        <translation>Die Adresse des Orvane-ERP-Servers muss mit http:// oder https:// beginnen.</translation>
    </message>
    <message>
        <source>The Orvane ERP server sent more than %1. Check that the address leads to the Orvane ERP server and not to another service.</source>
        <translation>Der Orvane-ERP-Server hat mehr als %1 gesendet. Prüfen Sie, ob die Adresse zum Orvane-ERP-Server führt und nicht zu einem anderen Dienst.</translation>
    </message>
    <message>
        <source>The Orvane ERP server&apos;s certificate is not from an authority this computer trusts.</source>
        <translation>Das Zertifikat des Orvane-ERP-Servers stammt nicht von einer Stelle, der dieser Computer vertraut.</translation>
    </message>
    <message>
        <source>The Orvane ERP server&apos;s certificate has expired or is not valid yet. Check the computer&apos;s date and time.</source>
        <translation>Das Zertifikat des Orvane-ERP-Servers ist abgelaufen oder noch nicht gültig. Prüfen Sie Datum und Uhrzeit des Computers.</translation>
    </message>
    <message>
        <source>The Orvane ERP server&apos;s certificate is made out to another name than the one in the address.</source>
        <translation>Das Zertifikat des Orvane-ERP-Servers ist auf einen anderen Namen ausgestellt als den in der Adresse.</translation>
    </message>
    <message>
        <source>A secure connection to the Orvane ERP server could not be set up: %1</source>
        <translation>Eine sichere Verbindung zum Orvane-ERP-Server konnte nicht aufgebaut werden: %1</translation>
    </message>
    <message>
        <source>The Orvane ERP server refused the connection. Check the address and that the server is running.</source>
        <translation>Der Orvane-ERP-Server hat die Verbindung abgelehnt. Prüfen Sie die Adresse und ob der Server läuft.</translation>
    </message>
    <message>
        <source>The Orvane ERP server&apos;s name could not be found. Check the address and the network connection.</source>
        <translation>Der Name des Orvane-ERP-Servers wurde nicht gefunden. Prüfen Sie die Adresse und die Netzwerkverbindung.</translation>
    </message>
    <message>
        <source>The Orvane ERP server can&apos;t be reached: %1</source>
        <translation>Der Orvane-ERP-Server ist nicht erreichbar: %1</translation>
    </message>
    <message>
        <source>The Orvane ERP server is unavailable or under maintenance (status 503).</source>
        <translation>Der Orvane-ERP-Server ist nicht verfügbar oder wird gewartet (Status 503).</translation>
    </message>
    <message>
        <source>The Orvane ERP server is busy and asks for fewer requests (status 429).</source>
        <translation>Der Orvane-ERP-Server ist ausgelastet und bittet um weniger Anfragen (Status 429).</translation>
    </message>
    <message>
        <source>It asked to be tried again at %1.</source>
        <translation>Er bittet, es um %1 erneut zu versuchen.</translation>
    </message>
    <message>
        <source>The server&apos;s answer headers are too large.</source>
        <translation>Die Kopfzeilen der Antwort des Servers sind zu groß.</translation>
    </message>
</context>
<context>
    <name>AppSection</name>
    <message>
        <source>Orders</source>
        <translation>Aufträge</translation>
    </message>
    <message>
        <source>Inventory</source>
        <translation>Lagerbestand</translation>
    </message>
    <message>
        <source>Finance</source>
        <translation>Finanzen</translation>
    </message>
    <message>
        <source>Vendors</source>
        <translation>Lieferanten</translation>
    </message>
    <message>
        <source>No Orders yet</source>
        <translation>Noch keine Aufträge</translation>
    </message>
    <message>
        <source>No Items yet</source>
        <translation>Noch keine Artikel</translation>
    </message>
    <message>
        <source>No Entries yet</source>
        <translation>Noch keine Buchungen</translation>
    </message>
    <message>
        <source>No Vendors yet</source>
        <translation>Noch keine Lieferanten</translation>
    </message>
    <message>
        <source>New orders will appear here.</source>
        <translation>Neue Aufträge erscheinen hier.</translation>
    </message>
    <message>
        <source>New items will appear here.</source>
        <translation>Neue Artikel erscheinen hier.</translation>
    </message>
    <message>
        <source>New entries will appear here.</source>
        <translation>Neue Buchungen erscheinen hier.</translation>
    </message>
    <message>
        <source>New vendors will appear here.</source>
        <translation>Neue Lieferanten erscheinen hier.</translation>
    </message>
    <message>
        <source>Export Orders as CSV…</source>
        <translation>Aufträge als CSV exportieren…</translation>
    </message>
    <message>
        <source>Export Inventory as CSV…</source>
        <translation>Lagerbestand als CSV exportieren…</translation>
    </message>
    <message>
        <source>Export Finance as CSV…</source>
        <translation>Finanzen als CSV exportieren…</translation>
    </message>
    <message>
        <source>Export Vendors as CSV…</source>
        <translation>Lieferanten als CSV exportieren…</translation>
    </message>
</context>
<context>
    <name>AppSettings</name>
    <message>
        <source>Couldn&apos;t read the settings file %1; the defaults are used.</source>
        <translation>Die Einstellungsdatei %1 konnte nicht gelesen werden; es gelten die Voreinstellungen.</translation>
    </message>
    <message>
        <source>the password</source>
        <translation>das Passwort</translation>
    </message>
    <message>
        <source>Couldn&apos;t save %1: %2</source>
        <translation>Konnte %1 nicht speichern: %2</translation>
    </message>
    <message>
        <source>the address</source>
        <translation>die Adresse</translation>
    </message>
    <message>
        <source>how often to refresh</source>
        <translation>wie oft aktualisiert wird</translation>
    </message>
    <message>
        <source>what to show offline</source>
        <translation>was offline gezeigt wird</translation>
    </message>
    <message>
        <source>the settings file</source>
        <translation>die Einstellungsdatei</translation>
    </message>
    <message>
        <source>the window&apos;s size and place</source>
        <translation>Größe und Lage des Fensters</translation>
    </message>
    <message>
        <source>what closing the window does</source>
        <translation>was das Schließen des Fensters bewirkt</translation>
    </message>
    <message>
        <source>which new entries to notify of</source>
        <translation>über welche neuen Einträge benachrichtigt wird</translation>
    </message>
</context>
<context>
    <name>AppViewModel</name>
    <message>
        <source>The backend asks that its figures not be kept, so none are kept for offline use.</source>
        <translation>Das Backend bittet darum, seine Zahlen nicht aufzubewahren; daher werden keine für die Offline-Nutzung aufbewahrt.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>unexpected argument: %1</source>
        <translation>unerwartetes Argument: %1</translation>
    </message>
    <message>
        <source>option %1 needs a value</source>
        <translation>Option %1 braucht einen Wert</translation>
    </message>
    <message>
        <source>unknown option: %1</source>
        <translation>unbekannte Option: %1</translation>
    </message>
    <message>
        <source>Usage: orvane-erp [OPTION]...
Desktop client for the Orvane ERP backend.

  --background     start in the desktop&apos;s panel without opening the
                   window; where the desktop has no panel, the window
                   opens as usual
  -h, --help       show this help and exit
  -v, --version    show the version and exit

Qt&apos;s own options, such as -platform NAME, -style NAME and -reverse,
are accepted as well. See orvane-erp(1) for the settings file and
the environment.
</source>
        <translation>Aufruf: orvane-erp [OPTION]...
Desktop-Client für das Orvane-ERP-Backend.

  --background     in der Leiste der Arbeitsumgebung starten, ohne das
                   Fenster zu öffnen; hat die Arbeitsumgebung keine
                   Leiste, öffnet sich das Fenster wie sonst
  -h, --help       diese Hilfe zeigen und beenden
  -v, --version    die Version zeigen und beenden

Auch die Optionen von Qt selbst, etwa -platform NAME, -style NAME und
-reverse, werden angenommen. Zur Einstellungsdatei und zur Umgebung
siehe orvane-erp(1).
</translation>
    </message>
</context>
<context>
    <name>CsvExport</name>
    <message>
        <source>No space left on the device.</source>
        <translation>Auf dem Datenträger ist kein Platz mehr frei.</translation>
    </message>
    <message>
        <source>No permission to write there.</source>
        <translation>Dort darf nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The device is read-only.</source>
        <translation>Der Datenträger ist schreibgeschützt.</translation>
    </message>
    <message>
        <source>The file name is too long.</source>
        <translation>Der Dateiname ist zu lang.</translation>
    </message>
    <message>
        <source>The file is too large for the device.</source>
        <translation>Die Datei ist zu groß für den Datenträger.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>Den Ordner gibt es nicht.</translation>
    </message>
    <message>
        <source>The file could not be written.</source>
        <translation>Die Datei konnte nicht geschrieben werden.</translation>
    </message>
</context>
<context>
    <name>FeedRow</name>
    <message>
        <source>Unread</source>
        <translation>Ungelesen</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
</context>
<context>
    <name>FindBar</name>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Shows only the entries whose texts contain what is typed</source>
        <translation>Zeigt nur die Einträge, deren Texte das Eingegebene enthalten</translation>
    </message>
    <message>
        <source>Close find</source>
        <translation>Suche schließen</translation>
    </message>
    <message>
        <source>Close find (Esc)</source>
        <translation>Suche schließen (Esc)</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>Keine Treffer</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <extracomment>how many entries match of all in the list, &quot;12 of 340&quot;</extracomment>
        <translation>%1 von %2</translation>
    </message>
</context>
<context>
    <name>HttpExchange</name>
    <message>
        <source>The connection closed before the whole answer arrived.</source>
        <translation>Die Verbindung wurde geschlossen, bevor die vollständige Antwort eingetroffen ist.</translation>
    </message>
    <message>
        <source>The network is not available.</source>
        <translation>Das Netzwerk ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>The answer could not be unpacked: its %1 data is damaged or incomplete.</source>
        <translation>Die Antwort konnte nicht entpackt werden: Ihre %1-Daten sind beschädigt oder unvollständig.</translation>
    </message>
</context>
<context>
    <name>KeptSnapshot</name>
    <message>
        <source>no space left on the device</source>
        <translation>auf dem Gerät ist kein Platz mehr frei</translation>
    </message>
    <message>
        <source>the cache folder is read-only</source>
        <translation>der Cache-Ordner ist schreibgeschützt</translation>
    </message>
    <message>
        <source>the cache folder can&apos;t be written to</source>
        <translation>in den Cache-Ordner kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>the device reported an error</source>
        <translation>das Gerät hat einen Fehler gemeldet</translation>
    </message>
    <message>
        <source>Couldn&apos;t keep the figures for offline use: %1</source>
        <translation>Die Zahlen konnten nicht für die Offline-Nutzung aufbewahrt werden: %1</translation>
    </message>
    <message>
        <source>the file could not be written</source>
        <translation>die Datei konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>The folder for offline figures can be changed by other users; nothing is kept there.</source>
        <translation>Der Ordner für die Zahlen ohne Verbindung kann von anderen Benutzern geändert werden; dort wird nichts aufbewahrt.</translation>
    </message>
    <message>
        <source>The file of the offline figures can be changed by other users; it is neither read nor replaced.</source>
        <translation>Die Datei mit den Zahlen ohne Verbindung kann von anderen Benutzern geändert werden; sie wird weder gelesen noch ersetzt.</translation>
    </message>
    <message>
        <source>The folder for offline figures is a link to another place; nothing is kept there.</source>
        <translation>Der Ordner für die Zahlen ohne Verbindung ist ein Verweis auf einen anderen Ort; dort wird nichts aufbewahrt.</translation>
    </message>
    <message>
        <source>The file of the offline figures is a link to another place; it is neither read nor replaced.</source>
        <translation>Die Datei mit den Zahlen ohne Verbindung ist ein Verweis auf einen anderen Ort; sie wird weder gelesen noch ersetzt.</translation>
    </message>
    <message>
        <source>Something else is where the folder for offline figures belongs; nothing is kept there.</source>
        <translation>Am Platz des Ordners für die Zahlen ohne Verbindung liegt etwas anderes; dort wird nichts aufbewahrt.</translation>
    </message>
    <message>
        <source>Something else is where the file of the offline figures belongs; it is neither read nor replaced.</source>
        <translation>Am Platz der Datei mit den Zahlen ohne Verbindung liegt etwas anderes; sie wird weder gelesen noch ersetzt.</translation>
    </message>
</context>
<context>
    <name>LoadingView</name>
    <message>
        <source>Loading…</source>
        <translation>Wird geladen …</translation>
    </message>
    <message>
        <source>Loading… %1</source>
        <translation>Wird geladen … %1</translation>
    </message>
    <message>
        <source>Loading… %1 of %2</source>
        <translation>Wird geladen … %1 von %2</translation>
    </message>
</context>
<context>
    <name>LoginStart</name>
    <message>
        <source>Couldn&apos;t set the start at login: %1</source>
        <translation>Der Start bei der Anmeldung konnte nicht eingerichtet werden: %1</translation>
    </message>
    <message>
        <source>the application&apos;s desktop entry is missing</source>
        <translation>der Desktop-Eintrag der Anwendung fehlt</translation>
    </message>
    <message>
        <source>Couldn&apos;t remove the start at login: %1</source>
        <translation>Der Start bei der Anmeldung konnte nicht entfernt werden: %1</translation>
    </message>
</context>
<context>
    <name>NewEntryNotifier</name>
    <message>
        <source>1 new order</source>
        <translation>1 neuer Auftrag</translation>
    </message>
    <message numerus="yes">
        <source>%n new Orders</source>
        <translation>
            <numerusform>%n neuer Auftrag</numerusform>
            <numerusform>%n neue Aufträge</numerusform>
        </translation>
    </message>
    <message>
        <source>1 new Inventory item</source>
        <translation>1 neuer Artikel im Lagerbestand</translation>
    </message>
    <message numerus="yes">
        <source>%n new Inventory items</source>
        <translation>
            <numerusform>%n neuer Artikel im Lagerbestand</numerusform>
            <numerusform>%n neue Artikel im Lagerbestand</numerusform>
        </translation>
    </message>
    <message>
        <source>1 new Finance entry</source>
        <translation>1 neuer Finanzeintrag</translation>
    </message>
    <message numerus="yes">
        <source>%n new Finance entries</source>
        <translation>
            <numerusform>%n neuer Finanzeintrag</numerusform>
            <numerusform>%n neue Finanzeinträge</numerusform>
        </translation>
    </message>
    <message>
        <source>1 new vendor</source>
        <translation>1 neuer Lieferant</translation>
    </message>
    <message numerus="yes">
        <source>%n new Vendors</source>
        <translation>
            <numerusform>%n neuer Lieferant</numerusform>
            <numerusform>%n neue Lieferanten</numerusform>
        </translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Mark as Seen</source>
        <translation>Als gesehen markieren</translation>
    </message>
</context>
<context>
    <name>OfflineBanner</name>
    <message>
        <source>Offline — showing sample data. Start the backend to sync.</source>
        <translation>Offline – Beispieldaten werden angezeigt. Starten Sie das Backend zum Synchronisieren.</translation>
    </message>
    <message>
        <source>Opens the settings, where the backend address is.</source>
        <translation>Öffnet die Einstellungen mit der Adresse des Backends.</translation>
    </message>
    <message>
        <source>Offline — showing the figures of %1</source>
        <translation>Offline – die Zahlen von %1 werden angezeigt</translation>
    </message>
</context>
<context>
    <name>OrvaneERPApp</name>
    <message>
        <source>%1 is still running</source>
        <translation>%1 läuft weiter</translation>
    </message>
    <message>
        <source>It keeps the figures up to date in the panel. Click its icon there to open the window, or choose Quit in its menu to end it.</source>
        <translation>Die Zahlen bleiben in der Leiste aktuell. Klicken Sie dort auf das Symbol, um das Fenster zu öffnen, oder wählen Sie „Beenden“ in seinem Menü, um die Anwendung zu beenden.</translation>
    </message>
</context>
<context>
    <name>OwnerFile</name>
    <message>
        <source>the folder %1 is not there</source>
        <translation>der Ordner %1 ist nicht vorhanden</translation>
    </message>
    <message>
        <source>%1 is not there</source>
        <translation>%1 ist nicht vorhanden</translation>
    </message>
    <message>
        <source>%1 is a link to another place</source>
        <translation>%1 ist ein Verweis auf einen anderen Ort</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 ist kein Ordner</translation>
    </message>
    <message>
        <source>%1 is not an ordinary file</source>
        <translation>%1 ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>other users can change the folder %1</source>
        <translation>andere Benutzer können den Ordner %1 ändern</translation>
    </message>
    <message>
        <source>other users can change %1</source>
        <translation>andere Benutzer können %1 ändern</translation>
    </message>
    <message>
        <source>%1 is larger than this application reads back</source>
        <translation>%1 ist größer, als diese Anwendung zurückliest</translation>
    </message>
</context>
<context>
    <name>PanelItem</name>
    <message>
        <source>%1 — offline</source>
        <translation>%1 — offline</translation>
    </message>
    <message numerus="yes">
        <source>%1 — %n new · updated %2</source>
        <translation>
            <numerusform>%1 — %n neu · aktualisiert %2</numerusform>
            <numerusform>%1 — %n neu · aktualisiert %2</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 — updated %2</source>
        <translation>%1 — aktualisiert %2</translation>
    </message>
    <message>
        <source>Open %1</source>
        <translation>%1 öffnen</translation>
    </message>
    <message>
        <source>Refresh Now</source>
        <translation>Jetzt aktualisieren</translation>
    </message>
    <message>
        <source>Mark All as Seen</source>
        <translation>Alle als gesehen markieren</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message numerus="yes">
        <source>%1 — %n new</source>
        <translation>
            <numerusform>%1 — %n neu</numerusform>
            <numerusform>%1 — %n neu</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RefreshControl</name>
    <message>
        <source>Up to date with the backend.</source>
        <translation>Mit dem Backend auf dem neuesten Stand.</translation>
    </message>
    <message>
        <source>%1 new in %2</source>
        <translation>%1 neu in %2</translation>
    </message>
</context>
<context>
    <name>RootView</name>
    <message>
        <source>Refresh (F5)</source>
        <translation>Aktualisieren (F5)</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Wird geladen</translation>
    </message>
    <message>
        <source>Loads the data from the backend again</source>
        <translation>Lädt die Daten erneut vom Backend</translation>
    </message>
</context>
<context>
    <name>SectionExporter</name>
    <message>
        <source>Couldn&apos;t save the file: %1</source>
        <translation>Die Datei konnte nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>Saved to %1.</source>
        <translation>Gespeichert unter %1.</translation>
    </message>
    <message>
        <source>CSV, UTF-8 (*.csv)</source>
        <translation>CSV, UTF-8 (*.csv)</translation>
    </message>
    <message>
        <source>CSV for Excel, UTF-8 with byte order mark (*.csv)</source>
        <translation>CSV für Excel, UTF-8 mit Byte-Order-Mark (*.csv)</translation>
    </message>
</context>
<context>
    <name>SectionView</name>
    <message>
        <source>Entry actions</source>
        <translation>Aktionen für den Eintrag</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>All new entries marked as seen.</source>
        <translation>Alle neuen Einträge als gesehen markiert.</translation>
    </message>
    <message>
        <source>Nothing new to mark as seen.</source>
        <translation>Nichts Neues als gesehen zu markieren.</translation>
    </message>
    <message>
        <source>%1 marks all new entries as seen</source>
        <translation>%1 markiert alle neuen Einträge als gesehen</translation>
    </message>
    <message>
        <source>Mark All as Seen</source>
        <translation>Alle als gesehen markieren</translation>
    </message>
</context>
<context>
    <name>SettingsKeys</name>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Every minute</source>
        <translation>Jede Minute</translation>
    </message>
    <message numerus="yes">
        <source>Every %n minutes</source>
        <translation>
            <numerusform>Jede Minute</numerusform>
            <numerusform>Alle %n Minuten</numerusform>
        </translation>
    </message>
    <message>
        <source>Sample data</source>
        <translation>Beispieldaten</translation>
    </message>
    <message>
        <source>The last snapshot received</source>
        <translation>Den zuletzt empfangenen Stand</translation>
    </message>
    <message>
        <source>Quit when the window is closed</source>
        <translation>Beim Schließen des Fensters beenden</translation>
    </message>
    <message>
        <source>Keep running in the panel when the window is closed</source>
        <translation>Beim Schließen des Fensters in der Leiste weiterlaufen</translation>
    </message>
</context>
<context>
    <name>SettingsView</name>
    <message>
        <source>Updates</source>
        <translation>Aktualisierungen</translation>
    </message>
    <message>
        <source>Current version</source>
        <translation>Aktuelle Version</translation>
    </message>
    <message>
        <source>Latest</source>
        <translation>Neueste</translation>
    </message>
    <message>
        <source>You&apos;re up to date.</source>
        <translation>Sie verwenden die neueste Version.</translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation>Nach Aktualisierungen suchen</translation>
    </message>
    <message>
        <source>Backend</source>
        <translation>Backend</translation>
    </message>
    <message>
        <source>Base URL</source>
        <translation>Basis-URL</translation>
    </message>
    <message>
        <source>Reset to default</source>
        <translation>Auf Standard zurücksetzen</translation>
    </message>
    <message>
        <source>Reconnect</source>
        <translation>Neu verbinden</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Connection</source>
        <translation>Verbindung</translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>App</source>
        <translation>App</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Offline (demo)</source>
        <translation>Offline (Demo)</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Opens the download of the newer version in the browser</source>
        <translation>Öffnet den Download der neueren Version im Browser</translation>
    </message>
    <message>
        <source>Looks for a newer version now</source>
        <translation>Sucht jetzt nach einer neueren Version</translation>
    </message>
    <message>
        <source>The address of the Orvane ERP backend</source>
        <translation>Die Adresse des Orvane-ERP-Backends</translation>
    </message>
    <message>
        <source>Puts back the default address</source>
        <translation>Stellt die Standardadresse wieder her</translation>
    </message>
    <message>
        <source>Loads the data again from the address above</source>
        <translation>Lädt die Daten erneut von der obigen Adresse</translation>
    </message>
    <message>
        <source>Updates are not checked in this build.</source>
        <translation>Dieser Build sucht nicht nach Updates.</translation>
    </message>
    <message>
        <source>Couldn&apos;t check for updates.</source>
        <translation>Die Suche nach Updates ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Checking for updates…</source>
        <translation>Suche nach Updates …</translation>
    </message>
    <message>
        <source>Connecting…</source>
        <translation>Verbinde …</translation>
    </message>
    <message>
        <source>Download v%1</source>
        <translation>Herunterladen v%1</translation>
    </message>
    <message>
        <source>Tried address</source>
        <translation>Versuchte Adresse</translation>
    </message>
    <message>
        <source>Not tried yet</source>
        <translation>Noch nicht versucht</translation>
    </message>
    <message>
        <source>Refresh automatically</source>
        <translation>Automatisch aktualisieren</translation>
    </message>
    <message>
        <source>When the backend can&apos;t be reached, show</source>
        <translation>Ist das Backend nicht erreichbar, zeigen</translation>
    </message>
    <message>
        <source>Offline (figures of %1)</source>
        <translation>Offline (Zahlen von %1)</translation>
    </message>
    <message>
        <source>Loads again by itself when the system reports the network back.</source>
        <translation>Lädt von selbst neu, sobald das System das Netzwerk wieder meldet.</translation>
    </message>
    <message>
        <source>The system doesn&apos;t report the network&apos;s state: use Reconnect once it is back.</source>
        <translation>Das System meldet den Netzwerkzustand nicht: Verwenden Sie „Neu verbinden“, sobald es wieder da ist.</translation>
    </message>
    <message>
        <source>Desktop</source>
        <translation>Arbeitsumgebung</translation>
    </message>
    <message>
        <source>Closing the window leaves the figures loading and the count of what is new in the panel</source>
        <translation>Nach dem Schließen des Fensters werden die Zahlen weiter geladen, und die Leiste zeigt, wie viel neu ist</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>Bei der Anmeldung starten</translation>
    </message>
    <message>
        <source>Starts the application in the panel when you log in</source>
        <translation>Startet die Anwendung bei der Anmeldung in der Leiste</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Benachrichtigungen</translation>
    </message>
    <message>
        <source>Notify me of new entries in</source>
        <translation>Über neue Einträge benachrichtigen in</translation>
    </message>
    <message>
        <source>Notifications can&apos;t be shown on this desktop.</source>
        <translation>Auf diesem Desktop können keine Benachrichtigungen angezeigt werden.</translation>
    </message>
</context>
<context>
    <name>Sidebar</name>
    <message>
        <source>Places</source>
        <translation>Bereiche</translation>
    </message>
    <message>
        <source>Dashboard</source>
        <translation>Übersicht</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>%1, %2 new</source>
        <translation>%1, %2 neu</translation>
    </message>
</context>
<context>
    <name>StoreFailure</name>
    <message>
        <source>something else is in the settings file&apos;s place</source>
        <translation>an der Stelle der Einstellungsdatei liegt etwas anderes</translation>
    </message>
    <message>
        <source>the settings folder is read-only</source>
        <translation>der Einstellungsordner ist schreibgeschützt</translation>
    </message>
    <message>
        <source>the settings file is read-only</source>
        <translation>die Einstellungsdatei ist schreibgeschützt</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>der Datenträger ist voll</translation>
    </message>
    <message>
        <source>the settings file could not be written</source>
        <translation>die Einstellungsdatei konnte nicht geschrieben werden</translation>
    </message>
</context>
<context>
    <name>UpdateBanner</name>
    <message>
        <source>A newer version of the application is available.</source>
        <translation>Eine neuere Version der Anwendung ist verfügbar.</translation>
    </message>
    <message>
        <source>Opens the download of version %1 in the browser</source>
        <translation>Öffnet den Download von Version %1 im Browser</translation>
    </message>
    <message>
        <source>Update available — v%1</source>
        <translation>Aktualisierung verfügbar – v%1</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Orvane ERP is already running but does not respond. Close it and start it again.</source>
        <translation>Orvane ERP läuft bereits, reagiert aber nicht. Beenden Sie es und starten Sie es erneut.</translation>
    </message>
</context>
</TS>
