/*
 * Builds the program's manual page as roff source, in Italian or English, and holds the prose that
 * goes into it. What is listed, and in which order, comes from cliCommands(), cliGlobalOptions(),
 * cliExitStatuses() and reportCommands(); the tables here only add text, matched by name or exit
 * code. manualPage() appends the page section by section, and the helpers turn the light markup of
 * the tables into roff requests: a blank line parts paragraphs, and a leading '@' marks a tagged
 * one. The tables are constant and nothing is kept between calls, so the functions may be called
 * in any order.
 */
#include "cli/CliManual.h"

#include "cli/Cli.h"
#include "cli/ReportCommands.h"

#include <QStringList>

#include <cstring>
#include <iterator>

// Picks one language of a text pair. Whatever is not Italian gives the English text, so a further
// language would need a member of its own and a case here.
QString CliManualText::in(ManualLanguage l) const
{
    // The literals hold accented letters, as in "unità", and are read as UTF-8. This source file
    // therefore has to stay UTF-8, or the Italian page shows wrong letters.
    return QString::fromUtf8(l == ManualLanguage::Italian ? italian : english);
}

namespace {
// One entry per command: the name as in CliCommandsList.cpp, the Italian summary, then the long
// text as an Italian and English pair. There is no English summary here, because manualPage()
// takes that from the command table. The texts are written for paragraphs(): "\n\n" ends a
// paragraph, and "@--24h\nby calendar day..." becomes the tag --24h with the words after the
// newline as its body. Neighbouring literals join into one string, so each piece carries its own
// blank at the break, and the comma between the two languages must not get lost: without it both
// would run into one text.
const CliManualCommand commands[] = {
    {"decode", "contenuto decodificato di un file di scarico, in JSON sullo standard output",
     {"Decodifica uno scarico della carta del conducente o dell'unità di bordo (VU), di prima o di "
      "seconda generazione, e lo stampa sullo standard output come un unico oggetto JSON (UTF-8).\n\n"
      "Stato di uscita 0 per uno scarico ben formato; 1 per un file non riconosciuto "
      "({\"srcType\": \"undefined\"}), per uno non valido (quanto decodificato viene stampato con "
      "\"parseError\": 1) o per un file che non si può leggere.",
      "Decodes a driver card or vehicle unit (VU) download, of the first or the second generation, "
      "and prints it on standard output as one JSON object (UTF-8).\n\n"
      "Exit status 0 for a well-formed download; 1 for an unrecognised file ({\"srcType\": "
      "\"undefined\"}), an invalid one (what was decoded is printed with \"parseError\": 1) or a file "
      "that cannot be read."}},
    {"verify", "verifica delle firme di un file di scarico",
     {"Verifica i certificati e le firme di uno scarico della carta o della VU (sempre, qualunque sia "
      "l'impostazione che disattiva la verifica durante le importazioni) e stampa una riga separata da "
      "tabulazioni per ogni radice, certificato e blocco firmato, poi l'esito: result passed oppure "
      "result failed. La radice di prima generazione è il file di chiave EC_PK.bin, quelle di seconda "
      "generazione sono i certificati della cartella certificati, tra i file del programma.\n\n"
      "Stato di uscita 0 verifica superata, 1 verifica fallita, 2 file illeggibile o non decodificabile.",
      "Checks the certificates and signatures of a card or VU download (always, whatever the setting "
      "that switches the check off during imports) and prints one tab-separated line for each root, "
      "certificate and signed block, then the answer: result passed or result failed. The "
      "first-generation root is the key file EC_PK.bin, the second-generation roots are the "
      "certificates of the folder certificati, among the program's files.\n\n"
      "Exit status 0 passed, 1 failed, 2 the file could not be read or decoded."}},
    {"init", "crea un archivio vuoto con lo schema corrente",
     {"Crea un nuovo archivio con lo schema completo e l'utente amministratore admin. La password è la "
      "prima riga del file indicato con --admin-password-file (un file regolare di al più 4 KB), "
      "altrimenti viene chiesta due volte sul terminale, senza mostrarla; senza terminale "
      "--admin-password-file è obbligatorio. Nessuna password è scritta nel programma; è conservata come "
      "hash scrypt con sale.\n\n"
      "Riuscita: il nome dell'archivio sullo standard output, stato di uscita 0. Un archivio esistente "
      "non viene mai toccato (stato di uscita 1).",
      "Creates a new archive with the complete schema and the administrator account admin. The "
      "password is the first line of the file given with --admin-password-file (a regular file of at "
      "most 4 KB), or is asked twice on the terminal, not echoed; without a terminal "
      "--admin-password-file is required. No password is built into the program; it is stored as a "
      "salted scrypt hash.\n\n"
      "On success the archive name is printed on standard output, exit status 0. An existing archive "
      "is never touched (exit status 1)."}},
    {"import", "importa nell'archivio file di scarico, archivi .zip/.rar e cartelle",
     {"Importa nell'archivio file di scarico, archivi .zip e .rar (ciascuno estratto in una cartella "
      "temporanea propria, rimossa alla fine; le voci non sicure non vengono estratte) e cartelle (ogni "
      "file .DDD dell'albero), come fanno \"Carica da file\" e \"Carica da Cartella\" del programma. Sullo "
      "standard output una riga per file, CODICE<TAB>RIGA, scritta appena il file è concluso, poi i "
      "conteggi.\n\n"
      "@0\nmemorizzato\n\n"
      "@202\nmemorizzato, ma la verifica della firma è fallita\n\n"
      "@100\ngià importato (nulla da fare)\n\n"
      "@200\nnon è uno scarico ben formato\n\n"
      "@300\nmemorizzazione fallita e annullata\n\n"
      "@-1\nnon è uno scarico del tachigrafo, oppure non si può leggere\n\n"
      "@400\nnon elaborato (importazione fermata)\n\n"
      "Stato di uscita 0 quando ogni file è stato memorizzato o era già importato, altrimenti 1.",
      "Imports download files, .zip and .rar archives (each extracted into a temporary folder of its "
      "own, removed afterwards; unsafe entries are not extracted) and folders (every .DDD file of the "
      "tree) into the archive, as the desktop program's \"Carica da file\" and \"Carica da Cartella\" do. "
      "Standard output holds one line per file, CODE<TAB>LINE, written as soon as that file is done, "
      "then the counts.\n\n"
      "@0\nstored\n\n"
      "@202\nstored, but the signature check failed\n\n"
      "@100\nalready imported (nothing done)\n\n"
      "@200\nnot a well-formed download\n\n"
      "@300\nstorage failed and was rolled back\n\n"
      "@-1\nnot a tachograph download, or not readable\n\n"
      "@400\nnot processed (the import was stopped)\n\n"
      "Exit status 0 when every file was stored or already imported, else 1."}},
    {"settings", "legge o modifica le impostazioni dell'archivio",
     {"Senza argomenti stampa ogni impostazione dell'archivio come righe KEY=VALUE; KEY stampa solo "
      "quella chiave, KEY=VALUE la modifica. I valori sono controllati come li controlla la finestra "
      "delle impostazioni: un solo valore rifiutato non modifica nulla (stato di uscita 1, con il motivo "
      "sullo standard error); una chiave sconosciuta è un errore d'uso (stato di uscita 2). Si scrivono "
      "solo le chiavi indicate, ciascuna per sé.",
      "Without arguments prints every setting of the archive as KEY=VALUE lines; KEY prints only that "
      "key, KEY=VALUE changes it. Values are checked as the settings dialog checks them: one refused "
      "value changes nothing (exit status 1, with the reason in Italian on standard error); an unknown "
      "key is bad usage (exit status 2). Only the keys given are written, each by itself."}},
    {"analyse", "analisi dei tempi di guida e di riposo di un conducente, in JSON",
     {"Esegue l'analisi dei tempi di guida e di riposo di un conducente (Regolamento CE 561/2006) e la "
      "stampa come un unico oggetto JSON.\n\n"
      "@--driver ID|CARD\nl'identificativo del conducente nell'archivio, un numero di carta o "
      "l'identificazione del conducente di 14 caratteri\n\n"
      "@--from DD/MM/YYYY, --to DD/MM/YYYY\nil periodo; senza --to fino all'ultimo scarico del "
      "conducente, mai oltre adesso\n\n"
      "@--24h\nper giorno di calendario invece che per giornata lavorativa\n\n"
      "@--paese\ncontrollo dell'inserimento del paese\n\n"
      "@--timeline\naggiunge la sequenza delle attività\n\n"
      "@--hours\naggiunge le ore di lavoro\n\n"
      "@--infringements\naggiunge le sezioni del rapporto delle violazioni, con sanzioni e punti "
      "(per giornata lavorativa: con --24h è un errore d'uso)\n\n"
      "@--format json|text\ncon --infringements: text stampa le violazioni come tabella invece che in "
      "JSON (json è il formato predefinito)\n\n"
      "@--summary\ncon --driver ripetuto o --all (ogni conducente con la carta in vigore): i conteggi, "
      "le sanzioni in centesimi, i punti e i minuti di guida e di lavoro di ogni conducente nel periodo, "
      "come li conta il suo rapporto delle violazioni, un oggetto JSON per riga scritto appena finisce "
      "l'analisi di quel conducente; i conducenti sono analizzati in parallelo\n\n"
      "@--workers N\ncon --summary: i thread dell'analisi (da 1 a 256; senza, uno per core fino a 8)\n\n"
      "Stato di uscita 0 analisi completata, 1 analisi fallita (con --summary: di almeno un conducente), "
      "2 errore d'uso o conducente sconosciuto.",
      "Runs the driving and rest time analysis of one driver (EC Regulation 561/2006) and prints it as "
      "one JSON object.\n\n"
      "@--driver ID|CARD\nthe archive's driver id, a card number or the 14-character driver "
      "identification\n\n"
      "@--from DD/MM/YYYY, --to DD/MM/YYYY\nthe period; without --to up to the driver's latest download, "
      "never past now\n\n"
      "@--24h\nby calendar day instead of working day\n\n"
      "@--paese\nthe country entry check\n\n"
      "@--timeline\nadds the activity timeline\n\n"
      "@--hours\nadds the working hours\n\n"
      "@--infringements\nadds the sections of the infringement report, with fines and points (by working "
      "day: with --24h it is bad usage)\n\n"
      "@--format json|text\nwith --infringements: text prints the infringements as a table instead of "
      "JSON (json is the default)\n\n"
      "@--summary\nwith --driver given again and again or --all (every driver with a card in force): the "
      "counts, the fines in cents, the points and the minutes of driving and of work of each driver in the "
      "period, as its infringement report counts them, one JSON object a line written as soon as that "
      "driver's analysis ends; the drivers are analysed in parallel\n\n"
      "@--workers N\nwith --summary: the analysis' threads (1 to 256; without it one per core up to 8)\n\n"
      "Exit status 0 when the run completed, 1 when it failed (with --summary: for at least one driver), "
      "2 for bad usage or an unknown driver."}},
    {"history", "il registro degli scarichi, i più recenti per primi; --delete-refused elimina le righe dei file rifiutati",
     {"Elenca il registro degli scarichi, ogni file che un'importazione ha memorizzato o rifiutato, "
      "l'operazione più recente per prima. In testo una riga per scarico, con sei campi separati da "
      "tabulazioni: data dell'operazione, data dello scarico (ora locale), l'esito (Importato, o il "
      "testo dell'errore), il conducente o il veicolo, il file importato e la sua copia di archivio.\n\n"
      "@--from DD/MM/YYYY, --to DD/MM/YYYY\ni giorni dell'operazione, compresi\n\n"
      "@--refused\nsolo le righe dei file rifiutati (non memorizzati)\n\n"
      "@--driver TEXT, --vehicle TEXT\ncognome, nome o numero della carta, oppure targa o telaio, che "
      "contengono il testo (maiuscole e minuscole indifferenti)\n\n"
      "@--format text|json|xlsx\ntesto (predefinito), un unico oggetto JSON, o il foglio di calcolo "
      "come lo scrive \"Esporta\" del programma (vuole --out)\n\n"
      "@--out FILE\nscrive nel file (con un nome temporaneo, poi rinominato) invece che sullo standard "
      "output\n\n"
      "@--delete-refused [--before DD/MM/YYYY]\nelimina le righe dei file rifiutati (con --before solo "
      "quelle delle operazioni prima di quel giorno) e dice quante; le righe dei file memorizzati, "
      "anche con la verifica della firma fallita, restano sempre\n\n"
      "Stato di uscita 0; 1 registro illeggibile o non modificabile, o file non scritto; 2 errore d'uso.",
      "Lists the download log, every file an import stored or refused, newest operation first. As text "
      "one line per download, six tab-separated fields: the operation's date, the download's date (local "
      "time), the outcome (Importato, or the error's text), the driver or the vehicle, the imported file "
      "and its archive copy.\n\n"
      "@--from DD/MM/YYYY, --to DD/MM/YYYY\nthe operation days, both included\n\n"
      "@--refused\nonly the rows of refused files (not stored)\n\n"
      "@--driver TEXT, --vehicle TEXT\nsurname, first name or card number, or registration or chassis "
      "number, containing the text (any letter case)\n\n"
      "@--format text|json|xlsx\ntext (the default), one JSON object, or the spreadsheet as the "
      "desktop's \"Esporta\" writes it (needs --out)\n\n"
      "@--out FILE\nwrites the file (under a temporary name, then renamed) instead of standard output\n\n"
      "@--delete-refused [--before DD/MM/YYYY]\ndeletes the rows of refused files (with --before only "
      "those of operations before that day) and says how many; the rows of stored files, also those "
      "whose signature check failed, always stay\n\n"
      "Exit status 0; 1 when the log could not be read or changed, or the file not written; 2 for bad "
      "usage."}},
    {"report", "un rapporto in PDF o foglio di calcolo: conducenti, veicoli, verifiche incrociate; 'cronarca report' li elenca",
     {"Scrive un rapporto come lo stampa il programma, con il suo modello della cartella report (un "
      "modello proprio dell'ufficio nella cartella report per utente ha la precedenza). --out indica il "
      "file, che termina in .pdf o .xlsx; è scritto con un nome temporaneo e poi rinominato, così un "
      "file già presente è sostituito solo da un rapporto completo. Riuscita: il nome del file, le "
      "pagine e quanto trovato sullo standard output. cronarca report da solo elenca i rapporti.\n\n"
      "I rapporti dei veicoli prendono i veicoli con --vehicle (un numero di targa, ripetibile) o tutti "
      "con --all, il periodo con --from e --to (gg/mm/aaaa oppure gg/mm/aaaa hh:mm, ora locale; --to "
      "senza ora vale le 23:59 di quel giorno). Con --out tutti i veicoli vanno in un solo file, una riga "
      "per veicolo con le sue pagine; con --out-dir ogni veicolo ha un file proprio in quella cartella, "
      "con il nome che gli dà la finestra (le osservazioni, il codice del rapporto, la targa, data e ora), "
      "in PDF o, con --format xlsx, in foglio di calcolo.\n\n"
      "Stato di uscita 0 file scritto; 1 archivio illeggibile, analisi o scrittura fallita; 2 errore "
      "d'uso, o un conducente o un veicolo che non è nell'archivio.",
      "Writes a report as the desktop program prints it, with its template of the folder report (an "
      "office's own template in the per-user report folder wins). --out names the file, ending in .pdf "
      "or .xlsx; it is written under a temporary name and then renamed, so a file already there is "
      "replaced only by a complete report. On success the file name, the pages and what was found are "
      "printed on standard output. cronarca report alone lists the reports.\n\n"
      "The reports of vehicles take the vehicles with --vehicle (a registration number, repeatable) or "
      "all of them with --all, the period with --from and --to (dd/mm/yyyy or dd/mm/yyyy hh:mm, local "
      "time; --to without a time means 23:59 of that day). With --out every vehicle goes into one file, "
      "one line per vehicle with its pages; with --out-dir each vehicle gets a file of its own in that "
      "folder, named as the dialog names it (the remarks, the report's code, the registration number, "
      "date and time), as PDF or, with --format xlsx, as a spreadsheet.\n\n"
      "Exit status 0 when the file was written; 1 when the archive could not be read, the analysis "
      "failed or the file could not be written; 2 for bad usage, or a driver or vehicle that is not in "
      "the archive."}},
    {"scadenze", "scarichi da fare, carte in scadenza e tarature da fare, i più urgenti per primi",
     {"Elenca le scadenze, le più urgenti per prime: gli scarichi delle carte del conducente e delle "
      "unità di bordo in scadenza o scaduti (ogni 28 e ogni 90 giorni), le carte in vigore che scadono "
      "entro --days N giorni (predefinito 30, da 0 a 3650) o sono scadute, e le tarature da fare entro "
      "N giorni o scadute. --format text (predefinito) stampa una riga separata da tabulazioni per "
      "scadenza: stato (overdue o due), tipo (card-download, vu-download, card-expiry, calibration), "
      "data, giorni rimasti, nome e numero; --format json stampa un unico oggetto.\n\n"
      "Stato di uscita 0; 1 archivio illeggibile; 2 errore d'uso.",
      "Lists what falls due, most urgent first: the driver card and vehicle unit downloads due soon or "
      "overdue (every 28 and every 90 days), the cards in force that expire within --days N days "
      "(default 30, from 0 to 3650) or have expired, and the calibrations due within N days or past. "
      "--format text (the default) prints one tab-separated line per deadline: state (overdue or due), "
      "kind (card-download, vu-download, card-expiry, calibration), date, days left, name and number; "
      "--format json prints one object.\n\n"
      "Exit status 0; 1 when the archive could not be read; 2 for bad usage."}},
    {"help", "elenca i comandi",
     {"Stampa l'elenco dei comandi e delle opzioni globali, come --help.",
      "Prints the list of commands and global options, as --help does."}},
};

// One entry per report, found by name from reportParagraphs(). Unlike the command texts these do
// not go through paragraphs(): each is the body of a single tagged paragraph, so neither a blank
// line nor a leading '@' has its special meaning here. A text has to stay one paragraph. The order
// of the rows has no effect on the page, which follows reportCommands().
const CliManualReport reports[] = {
    {"attivita",
     {"L'elenco delle attività di uno o più conducenti (modello report/AttivitaDriver.crr): ogni periodo "
      "della sequenza delle attività dal giorno --from a tutto il giorno --to (o fino all'ultimo "
      "scarico), con l'immagine dell'attività, inizio, fine e durata, l'inizio di ogni giornata "
      "lavorativa segnato, i totali di ogni giorno e del periodo. --driver si ripete per più conducenti "
      "(identificativo, numero di carta o identificazione), nell'ordine dato; --all prende ogni "
      "conducente con la propria carta in vigore. --out scrive un solo documento con i conducenti uno "
      "dopo l'altro; --out-dir CARTELLA un file per conducente, nominato come nel programma desktop "
      "(osservazioni, codice ATT, cognome, nome, data e ora; mai sostituendo un file), in PDF o con "
      "--format xlsx. Una riga per conducente sullo standard output; un conducente non riuscito lo "
      "dice sulla sua riga, gli altri proseguono e lo stato di uscita è 1.",
      "The activity list of one driver or several (template report/AttivitaDriver.crr): every period "
      "of the activity timeline from the --from day to the end of the --to day (or up to the latest "
      "download), with the activity's picture, start, end and duration, the start of each working day "
      "marked, the totals of each day and of the period. --driver is given again for more drivers (id, "
      "card number or identification), in the order given; --all takes every driver with his own card "
      "in force. --out writes one document with the drivers one after the other; --out-dir DIR a file "
      "per driver, named as the desktop program names them (remarks, code ATT, surname, first name, "
      "date and time; never replacing a file), as PDF or with --format xlsx. One line per driver on "
      "standard output; a driver that fails says so on its line, the others go on and the exit status "
      "is 1."}},
    {"ore",
     {"Le ore di lavoro (modello report/OreLavoro.crr): una riga per giornata lavorativa, o con --24h "
      "per giorno di calendario, con guida, lavoro e disponibilità di giorno e di notte, i veicoli e i "
      "paesi, i totali di ogni settimana e del periodo; codice ORE (ORE24 con --24h). --driver, --all, --from, "
      "--to, --out, --out-dir e --format come per attivita.",
      "The working hours (template report/OreLavoro.crr): one row per working day, or with --24h per "
      "calendar day, with driving, work and availability by day and by night, the vehicles and the "
      "countries, the totals of each week and of the period; code ORE (ORE24 with --24h). --driver, "
      "--all, --from, --to, --out, --out-dir and --format as for attivita."}},
    {"violazioni",
     {"Il rapporto delle violazioni (modello report/Violazioni.crr): l'analisi come per analyse "
      "--infringements; codice VIOL. --driver, --all, --from, --to, --out, --out-dir "
      "e --format come per attivita.",
      "The infringement report (template report/Violazioni.crr): the analysis as for analyse "
      "--infringements; code VIOL. --driver, --all, --from, --to, --out, --out-dir and "
      "--format as for attivita."}},
    {"grafico",
     {"Il grafico delle attività (modello report/GraficoAttivita.crr): una riga per giorno con il "
      "grafico delle 24 ore e i totali; codice GRA, i file di --out-dir sempre in PDF. --driver, "
      "--all, --from, --to, --out, --out-dir e --format come per attivita.",
      "The activity chart (template report/GraficoAttivita.crr): one row per day with its 24-hour chart "
      "and totals; code GRA, the files of --out-dir always PDF. --driver, --all, --from, --to, --out, "
      "--out-dir and --format as for attivita."}},
    {"riepilogo-violazioni",
     {"Il riepilogo delle violazioni dell'azienda (modello report/RiepilogoViolazioni.crr): per ogni "
      "conducente le violazioni del periodo da --from a --to, come le conta il suo rapporto delle "
      "violazioni, raggruppate per articolo, le sanzioni, i punti, le ore di guida e di lavoro e il "
      "confronto con il periodo precedente della stessa durata (gli stessi giorni subito prima: per "
      "questo servono --from e --to); i conducenti in ordine di sanzioni, un grafico a barre delle "
      "sanzioni in prima pagina. --driver si ripete, --all prende ogni conducente con la propria carta "
      "in vigore; --out scrive il PDF o il file .xlsx; --workers N i thread dell'analisi (senza, uno per "
      "core fino a 8). Una riga per conducente sullo standard output; un conducente non analizzato è "
      "elencato con il motivo e lo stato di uscita è 1.",
      "The company's infringement summary (template report/RiepilogoViolazioni.crr): for each driver "
      "the infringements of the period from --from to --to, as its infringement report counts them, "
      "summed by article, the fines, the points, the hours of driving and of work, and the comparison "
      "with the previous period of the same length (the same number of days just before: hence --from "
      "and --to are both needed); the drivers by fines, a bar chart of the fines on the first page. "
      "--driver is given again for more drivers, --all takes every driver with his own card in force; "
      "--out writes the PDF or the .xlsx file; --workers N the analysis' threads (without it one per "
      "core up to 8). One line per driver on standard output; a driver not analysed is listed with "
      "the reason and the exit status is 1."}},
    {"verifiche",
     {"Una delle due verifiche incrociate (modelli report/Verifica1.crr e report/Verifica2.crr): "
      "veicoli-conducenti, gli inserimenti di carte registrati dalle unità dei veicoli con la carta di "
      "nessuno dei conducenti; conducenti-veicoli, i veicoli registrati dalle carte dei conducenti che "
      "non sono tra i veicoli. --vehicle prende numeri di targa, --driver conducenti (identificativo, "
      "numero di carta o identificazione), quanti se ne vuole; --all prende ogni veicolo e ogni "
      "conducente con una carta in vigore per la parte non indicata; --from e --to delimitano il "
      "periodo (giorni locali, il giorno di --to escluso).",
      "One of the two cross-checks (templates report/Verifica1.crr and report/Verifica2.crr): "
      "veicoli-conducenti, the card insertions the vehicles' units recorded with a card of none of the "
      "drivers; conducenti-veicoli, the vehicles the drivers' cards recorded that are none of the "
      "vehicles. --vehicle takes registration numbers, --driver drivers (id, card number or "
      "identification), as many as wanted; --all takes every vehicle and every driver with a card in "
      "force for the side not named; --from and --to bound the period (local days, the --to day left "
      "out)."}},
    {"eventi",
     {"Gli eventi e le anomalie dei veicoli (modello report/EventiAnomalieVeicoli1.crr): eventi "
      "generali, violazioni della sicurezza e guasti, superamenti della velocità e periodi fuori ambito "
      "con il conducente. --vehicle prende numeri di targa, quanti se ne vuole, --all ogni veicolo; "
      "--from e --to in ora locale (GG/MM/AAAA o GG/MM/AAAA HH:MM; --to senza ora vale le 23:59); "
      "--eventi, --anomalie, --velocita e --out-of-scope scelgono le parti (tutte se nessuna); --types "
      "tiene solo alcuni tipi (codici da 0 a 79, intervalli con -). --out scrive un file con tutti i "
      "veicoli, --out-dir un file per veicolo in quella cartella, nel formato di --format.",
      "The events and faults of vehicles (template report/EventiAnomalieVeicoli1.crr): general events, "
      "security breaches and faults, over-speeding and out-of-scope periods with the driver. --vehicle "
      "takes registration numbers, as many as wanted, --all every vehicle; --from and --to in local "
      "time (DD/MM/YYYY or DD/MM/YYYY HH:MM; --to without a time means 23:59); --eventi, --anomalie, "
      "--velocita and --out-of-scope choose the parts (all when none is given); --types keeps only "
      "some types (codes 0 to 79, ranges with -). --out writes one file with every vehicle, --out-dir "
      "one file per vehicle in that folder, in the format of --format."}},
    {"gnss",
     {"I luoghi di inizio e fine dei periodi di lavoro e le posizioni GNSS registrate dai veicoli "
      "(modello report/EventiGNSS.crr), con il contachilometri e la distanza dalla riga prima. "
      "--vehicle, --all, --from, --to, --out, --out-dir e --format come per eventi.",
      "The places where the vehicles' daily work periods began and ended and the GNSS positions they "
      "recorded (template report/EventiGNSS.crr), with the odometer and the distance from the row "
      "before. --vehicle, --all, --from, --to, --out, --out-dir and --format as for eventi."}},
    {"velocita",
     {"La velocità per minuto (modello report/VelocitaIstantanea.crr): una riga per minuto registrato "
      "con la velocità minima, massima e media, e sotto la linea della velocità di tutto il periodo. "
      "--from è obbligatorio; senza --to il giorno di --from; al più 90 giorni.",
      "The speed per minute (template report/VelocitaIstantanea.crr): one row per recorded minute with "
      "its lowest, highest and average speed, and under them the speed line of the whole period. "
      "--from is required; without --to the day of --from; at most 90 days."}},
    {"velocita-sec",
     {"La velocità per secondo (modello report/VelocitaIstantanea1.crr): una riga per secondo con la "
      "velocità in km/h e m/s, i metri del secondo e dall'inizio, la variazione e cosa faceva il "
      "veicolo; --from e --to come per velocita.",
      "The speed per second (template report/VelocitaIstantanea1.crr): one row per second with the "
      "speed in km/h and m/s, the metres of the second and since the start, the change of speed and "
      "what the vehicle was doing; --from and --to as for velocita."}},
    {"attivita-veicolo",
     {"Il contachilometri giorno per giorno (modello report/AttivitaVeicoli.crr): la lettura della "
      "mezzanotte prima (letta dal giorno prima di --from) e di fine giorno, e i km del giorno.",
      "The odometer day by day (template report/AttivitaVeicoli.crr): the reading of the midnight "
      "before (read from the day before --from) and of the day's end, and the km of the day."}},
    {"riepilogo-veicoli",
     {"Il riepilogo del periodo (modello report/AttivitaVeicoli1.crr): un solo rapporto di tutti i "
      "veicoli, con la prima e l'ultima lettura del contachilometri e i km percorsi; con --out-dir un "
      "solo file ATTRIEPILOGO_ con data e ora.",
      "The period summary (template report/AttivitaVeicoli1.crr): one report of all the vehicles, with "
      "the first and the last odometer reading and the km between them; with --out-dir one file "
      "ATTRIEPILOGO_ with date and time."}},
    {"guida-senza-carta",
     {"La guida senza carta (modello report/GuidaSenzaCarta.crr), come la stampa il registro dei "
      "veicoli: per ogni lettore i periodi di guida con il lettore vuoto, i totali e il contachilometri. "
      "Senza --from dal 1 gennaio, senza --to fino a oggi.",
      "Driving without a card (template report/GuidaSenzaCarta.crr), as the vehicle register prints "
      "it: for each card slot the driving with the slot empty, the totals and the odometer. Without "
      "--from from 1 January, without --to up to today."}},
};

// One entry per global option: the name as in cliGlobalOptions(), the Italian summary, and a pair
// of further sentences that manualPage() puts after the summary in the same paragraph. An empty
// pair, as for --help and --version, adds nothing. The name must be equal to the one in Cli.cpp,
// dashes included, or the option is printed with its English summary alone.
const CliManualOption options[] = {
    {"--archive", "l'archivio (file incorporato o server Firebird)",
     {"Un file di database incorporato, oppure host:/percorso (o host/porta:/percorso) su un server "
      "Firebird. Predefinito: dati/TACHO.FDB nella cartella dei dati per utente (nella cartella del "
      "programma quando il programma vi è eseguito).",
      "An embedded database file, or host:/path (or host/port:/path) on a Firebird server. Default: "
      "dati/TACHO.FDB in the per-user data folder (in the program folder when the program runs from "
      "one)."}},
    {"--workdir", "la cartella del programma (file dei dati, chiavi, archivio predefinito)",
     {"Esegue il programma come da una cartella del programma: i modelli di stampa, le immagini, le "
      "chiavi radice, l'archivio predefinito dati/TACHO.FDB e quanto il programma scrive sono presi da "
      "CARTELLA.",
      "Runs the program as from a program folder: the report templates, pictures, root keys, the default "
      "archive dati/TACHO.FDB and what the program writes are taken from DIR."}},
    {"--help", "questo testo", {"", ""}},
    {"--version", "la versione del programma", {"", ""}},
};

// The Italian wording of the exit statuses. The English one is the summary in cliExitStatuses(),
// so only one language is kept here. A status added there without a row here appears in English on
// the Italian page too.
const struct {
    // The key, compared with the code of a CliExitStatus. The rows use the Exit constants of
    // cli/Cli.h, so a changed number there keeps both tables in step.
    int code;
    // Written without a capital and without a full stop; sentence() adds both, so "riuscita" is
    // printed as "Riuscita."
    const char *italian;
} exitStatuses[] = {
    {ExitOk, "riuscita"},
    {ExitFailed, "qualche dato in ingresso non è riuscito"},
    {ExitUsage, "errore d'uso"},
};

// The sections that stand between the synopsis and the commands. Each row is a title pair and a
// text pair, and sections() prints one .SH heading for it. The table is apart from the closing one
// because the commands, options and exit statuses come between the two on the page.
const CliManualSection description[] = {
    {{"DESCRIZIONE", "DESCRIPTION"},
     {"Cronarca archivia e analizza gli scarichi dei tachigrafi digitali UE per le imprese di "
      "autotrasporto: scarichi della carta del conducente e dell'unità di bordo, di prima e di seconda "
      "generazione. Ne verifica certificati e firme, li conserva in un archivio Firebird, analizza i "
      "tempi di guida e di riposo secondo il Regolamento CE 561/2006 con le sanzioni italiane e stampa "
      "rapporti (PDF e .xlsx). I testi del programma sono in italiano.\n\n"
      "Senza comando si avvia il programma desktop. Con un comando lavora senza finestre, per script e "
      "server: i messaggi per le persone vanno sullo standard error, l'output per gli script sullo "
      "standard output.\n\n"
      "SIGTERM e Ctrl-C (SIGINT) fermano ogni comando in modo pulito: il lavoro in corso è annullato o "
      "non scritto, lo standard error riceve una riga e lo stato di uscita è 1. Un secondo segnale "
      "termina subito il programma.",
      "Cronarca archives and analyses EU digital-tachograph downloads for road-transport companies: "
      "driver card and vehicle unit downloads, of the first and the second generation. It checks their "
      "certificates and signatures, stores them in a Firebird archive, analyses driving and rest times "
      "against EC Regulation 561/2006 with the Italian fines and prints reports (PDF and .xlsx). The "
      "program's texts are Italian.\n\n"
      "Without a command the desktop program starts. With a command it works headless, for scripts and "
      "servers: messages for people go to standard error, output meant for scripts to standard "
      "output.\n\n"
      "SIGTERM and Ctrl-C (SIGINT) stop any command cleanly: the work under way is rolled back or not "
      "written, standard error gets one line and the exit status is 1. A second signal ends the program "
      "at once."}},
};

// The sections after the exit statuses, printed in the order of the rows. Most paragraphs are
// tagged: the path, variable or command line after '@' becomes the tag, where every '-' is printed
// as a minus sign so that it can be copied into a shell, and the explanation follows as prose. A
// paragraph without '@', as in the last section, is printed as plain text.
const CliManualSection closing[] = {
    {{"FILE", "FILES"},
     {"@/usr/lib/cronarca/\ngli eseguibili: cronarca (il punto d'ingresso, che passa la riga di comando "
      "agli altri), cronarca-cli, cronarca-desktop e cronarca-decode\n\n"
      "@/usr/share/cronarca/\ni file del programma, in sola lettura: i modelli di stampa report/, le "
      "immagini immagini/, la chiave radice EC_PK.bin, i certificati radice certificati/ e il manuale "
      "d'uso manuale.pdf quando c'è\n\n"
      "@~/.local/share/Cronarca/dati/TACHO.FDB\nl'archivio predefinito (incorporato)\n\n"
      "@~/.local/share/Cronarca/report/\ni modelli di stampa propri dell'ufficio: un modello con il nome "
      "di uno fornito ha la precedenza, e un aggiornamento non lo sovrascrive mai; le sue immagini si "
      "cercano prima in ~/.local/share/Cronarca/immagini/\n\n"
      "@~/.local/share/Cronarca/BACKUP/\nla cartella di archivio predefinita delle copie dei file "
      "importati (impostazione BACKUPDIR)\n\n"
      "@~/.local/share/Cronarca/lettore/\nla cartella predefinita del lettore di carte\n\n"
      "@~/.config/Cronarca/cronarca.ini\nle impostazioni dell'installazione: il lettore di carte "
      "([LettoreCarte]) e l'indirizzo della verifica degli aggiornamenti (Aggiornamento/Indirizzo)\n\n"
      "@~/.config/Cronarca/cronarca-server.conf\nutente e password del server Firebird (righe user= e "
      "password=), leggibile solo dal proprietario\n\n"
      "@~/.cache/Cronarca/_tmpPdf/\ni file temporanei dei rapporti mostrati\n\n"
      "Eseguito da una cartella del programma (una cartella di compilazione, o --workdir), i file del "
      "programma, l'archivio predefinito (quando la cartella dati vi si può scrivere), la cartella di "
      "archivio, quella del lettore e i file temporanei dei rapporti stanno in quella cartella, e anche "
      "cronarca.ini quando vi si trova; cronarca-server.conf resta in ~/.config/Cronarca.",
      "@/usr/lib/cronarca/\nthe executables: cronarca (the front, which hands the command line over to "
      "the others), cronarca-cli, cronarca-desktop and cronarca-decode\n\n"
      "@/usr/share/cronarca/\nthe program's files, read-only: the report templates report/, the pictures "
      "immagini/, the root key EC_PK.bin, the root certificates certificati/ and the user manual "
      "manuale.pdf when there is one\n\n"
      "@~/.local/share/Cronarca/dati/TACHO.FDB\nthe default (embedded) archive\n\n"
      "@~/.local/share/Cronarca/report/\nthe office's own report templates: one named as a shipped one "
      "wins, and an upgrade never overwrites it; its pictures are looked up in "
      "~/.local/share/Cronarca/immagini/ first\n\n"
      "@~/.local/share/Cronarca/BACKUP/\nthe default archive folder of the copies of imported files "
      "(setting BACKUPDIR)\n\n"
      "@~/.local/share/Cronarca/lettore/\nthe card reader's default folder\n\n"
      "@~/.config/Cronarca/cronarca.ini\nthe installation's settings: the card reader ([LettoreCarte]) "
      "and the address of the update check (Aggiornamento/Indirizzo)\n\n"
      "@~/.config/Cronarca/cronarca-server.conf\nuser name and password for a Firebird server (lines "
      "user= and password=), readable by its owner only\n\n"
      "@~/.cache/Cronarca/_tmpPdf/\nthe temporary files of the reports shown\n\n"
      "Run from a program folder (a build folder, or --workdir), the program's files, the default "
      "archive (when its folder dati can be written there), the archive folder, the card reader's "
      "folder and the temporary report files are in that folder, and so is cronarca.ini when it is "
      "found there; cronarca-server.conf stays in ~/.config/Cronarca."}},
    {{"AMBIENTE", "ENVIRONMENT"},
     {"@XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME\nsostituiscono ~/.local/share, ~/.config e "
      "~/.cache nei percorsi qui sopra\n\n"
      "@FIREBIRD_LOCK\nla cartella dei file di blocco del motore incorporato; predefinita una cartella "
      "privata per utente nella cartella temporanea\n\n"
      "@QT_QPA_PLATFORM\nla piattaforma grafica di Qt; i comandi che disegnano pagine (report) usano "
      "offscreen quando non è impostata",
      "@XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME\nreplace ~/.local/share, ~/.config and ~/.cache in "
      "the paths above\n\n"
      "@FIREBIRD_LOCK\nthe folder of the embedded engine's lock files; by default a private per-user "
      "folder in the temporary folder\n\n"
      "@QT_QPA_PLATFORM\nQt's platform; the commands that paint pages (report) use offscreen when it is "
      "not set"}},
    {{"ESEMPI", "EXAMPLES"},
     {"@cronarca init --admin-password-file password.txt\ncrea l'archivio predefinito\n\n"
      "@cronarca import /media/chiavetta\nimporta ogni file .DDD della chiavetta\n\n"
      "@cronarca report violazioni --driver 1 --from 01/03/2024 --out marzo.pdf\nil rapporto delle "
      "violazioni del conducente 1 da marzo 2024 all'ultimo scarico",
      "@cronarca init --admin-password-file password.txt\ncreates the default archive\n\n"
      "@cronarca import /media/stick\nimports every .DDD file of the stick\n\n"
      "@cronarca report violazioni --driver 1 --from 01/03/2024 --out march.pdf\nthe infringement report "
      "of driver 1 from March 2024 up to the latest download"}},
    {{"VEDERE ANCHE", "SEE ALSO"},
     {"Il manuale d'uso manuale.pdf tra i file del programma (menu \"Principale\", \"Manuale d'uso\"), "
      "quando è installato, e il file README del codice sorgente.",
      "The user manual manuale.pdf among the program's files (menu \"Principale\", \"Manuale d'uso\"), "
      "when it is installed, and the README of the source code."}},
};

// Text for roff: backslashes kept, a leading period or apostrophe made harmless; in code
// (synopses, options, paths) every '-' is a minus sign, in prose only the option dashes.
QString roff(const QString &text, bool code)
{
    // The result is built in a string of its own while the neighbours of a dash are read from
    // text. Looking into out instead would meet the escapes already written there.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // One pass over single characters, so that a backslash added for one character is never
        // met again and escaped a second time.
        const QChar c = text[i];
        if (c == u'\\') {
            // In roff a backslash starts an escape sequence; \e prints the escape character
            // itself. Left alone, a backslash in the text would swallow the characters behind it.
            out += QStringLiteral("\\e");
        } else if (c == u'-') {
            // Beyond either end of the text a blank is assumed. A dash at the very start can so
            // count as the start of an option, while one at the very end cannot, as no letter or
            // digit follows it.
            const QChar before = i > 0 ? text[i - 1] : QChar(u' ');
            const QChar after = i + 1 < text.size() ? text[i + 1] : QChar(u' ');
            // In prose a dash belongs to an option when another dash stands beside it, or when it
            // follows a blank, '(', '[' or '|' and a letter or digit comes next. In "--from" the
            // first dash has a dash after it and the second one before it, so both count. In
            // "tab-separated" the dash stands between letters and stays a hyphen, and so does the
            // one in "ranges with -)", which has ')' after it. The inner dash of "--out-dir" also
            // stays a hyphen in prose; only code mode changes it.
            const bool option = before == u'-' || after == u'-'
                                || (QStringLiteral(" ([|").contains(before) && after.isLetterOrNumber());
            // Reads as (code || option) ? ... : ..., since || binds tighter than the conditional
            // operator. The escaped form prints a real minus sign, while a bare '-' may be typeset
            // as a hyphen that a shell does not accept as an option dash.
            out += code || option ? QStringLiteral("\\-") : QStringLiteral("-");
        } else {
            out += c;
        }
    }
    // Line starts are handled after the characters, not before: the "\\&" put in front below holds
    // a backslash, which the loop above would otherwise turn into "\\e" and print.
    QStringList lines = out.split(u'\n');
    // Every line is looked at, not just the first, because roff takes a period or an apostrophe at
    // the start of any input line for a request. A line ".DDD files" would be read as an unknown
    // request and vanish; with the zero-width \& before it, it prints as text. The loop variable
    // is a reference, so the lines change in place in the list.
    for (QString &l : lines)
        if (l.startsWith(u'.') || l.startsWith(u'\''))
            l.prepend(QStringLiteral("\\&"));
    // The line breaks are put back as they were, so the number of lines does not change. An empty
    // text gives an empty text.
    return lines.join(u'\n');
}

QString paragraphs(const QString &text)
{
    QString out;
    // Empty parts are skipped, so an empty text gives no paragraph at all and extra blank lines
    // leave no empty .PP behind.
    for (const QString &p : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        if (p.startsWith(u'@')) {
            // The first newline parts the tag from its body, so a tagged paragraph must have one.
            // For "@--24h\nby calendar day" cut is 6: mid(1, 5) gives the tag "--24h" without the
            // '@', and mid(7) gives the body.
            const qsizetype cut = p.indexOf(u'\n');
            // The tag is escaped as code and the body as prose, so the same "--out-dir" gets three
            // minus signs in a tag and two in running text. Both go in with one arg() call, which
            // fills the places together: a "%2" inside the tag would not be taken for the second
            // place.
            out += QStringLiteral(".TP\n.B %1\n%2\n").arg(roff(p.mid(1, cut - 1), true), roff(p.mid(cut + 1), false));
        } else {
            // A single newline inside the part stays a plain line break in the source, which roff
            // fills into the paragraph like a blank.
            out += QStringLiteral(".PP\n%1\n").arg(roff(p, false));
        }
    }
    return out;
}

// Prints n rows as headed sections in the language l; n is the count that cliManualDescription()
// or cliManualClosing() gave along with the pointer. With n of 0 the result is empty.
QString sections(const CliManualSection *s, size_t n, ManualLanguage l)
{
    // The title goes in without roff(), unlike the text, so a title may hold no backslash or other
    // roff markup. The titles in the tables are plain capitals and blanks. The text passes through
    // paragraphs(), which does the escaping itself; escaping it here as well would double the
    // backslashes.
    QString out;
    for (size_t i = 0; i < n; ++i)
        out += QStringLiteral(".SH %1\n").arg(s[i].title.in(l)) + paragraphs(s[i].text.in(l));
    return out;
}

// One tagged paragraph per report of `cronarca report`, its synopsis the tag.
QString reportParagraphs(ManualLanguage l)
{
    // The paragraphs carry no heading of their own: manualPage() appends them straight after the
    // text of the command "report", inside its subsection.
    QString out;
    size_t n = 0;
    // This table decides which reports are listed and in which order; a report that only has a row
    // in this source does not appear on the page.
    const ReportCommand *r = reportCommands(n);
    for (size_t i = 0; i < n; ++i) {
        // May be null for a report without a text here. The report is then still listed by its
        // synopsis, with an empty body, rather than left out.
        const CliManualReport *m = cliManualReport(r[i].name);
        // "report " is put before the synopsis and the whole is escaped as code, so the tag reads
        // as it is typed after the program's name. The body is escaped in one go as prose and not
        // split into paragraphs, which is why each report text has to be a single one.
        out += QStringLiteral(".TP\n.B %1\n%2\n")
                   .arg(roff(QStringLiteral("report ") + QString::fromUtf8(r[i].synopsis), true),
                        m ? roff(m->text.in(l), false) : QString());
    }
    return out;
}

// Makes a sentence of a table summary: "elenca i comandi" becomes "Elenca i comandi." The
// summaries are written small and without a full stop because the help text prints them that way
// in its columns. The argument is a copy, so the caller's string is not changed.
QString sentence(QString s)
{
    // A text that already ends in a period keeps just that one. Any other ending gets a period, a
    // closing bracket too: "(data files, keys, default archive)" ends as "archive)."
    if (!s.isEmpty() && !s.endsWith(u'.'))
        s += u'.';
    // Without this check s[0] would reach into an empty string. An empty summary stays empty and
    // gets no lone period either.
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    // Only the first letter has been touched, so names and abbreviations further on keep their
    // letter case.
    return s;
}
} // namespace

// The whole command table for a caller that wants to walk it. The pointer is to constant data that
// lives as long as the program, so it is neither freed nor copied.
const CliManualCommand *cliManualCommands(size_t &count)
{
    // Taken from the array itself, so a new row is counted without a number to change by hand.
    count = std::size(commands);
    return commands;
}

// Finds the manual entry of a command, or nullptr when there is none; callers have to check, as
// manualPage() does. The name must not be null, because strcmp() reads it.
const CliManualCommand *cliManualCommand(const char *name)
{
    // A search from the top is enough for a table this short. If a name stood in it twice, the
    // first row would win and the second would never be printed.
    for (const CliManualCommand &c : commands)
        if (std::strcmp(c.name, name) == 0)
            return &c;
    // A missing entry is no error: manualPage() then prints the command's synopsis and its English
    // summary, without a long text.
    return nullptr;
}

// Finds the text of a report by the name used after `cronarca report`, letter case included; name
// must not be null. The result points into the constant table, or is nullptr for a report without
// a text.
const CliManualReport *cliManualReport(const char *name)
{
    for (const CliManualReport &r : reports)
        if (std::strcmp(r.name, name) == 0)
            return &r;
    return nullptr;
}

// Finds the text of a global option. The dashes are part of the name: "--archive" is found,
// "archive" is not. name must not be null, and the result is nullptr for an option without an
// entry.
const CliManualOption *cliManualOption(const char *name)
{
    // The rows are taken by reference, which matters for the return below: the address handed out
    // is that of the table row, not of a copy that ends with the loop.
    for (const CliManualOption &o : options)
        if (std::strcmp(o.name, name) == 0)
            return &o;
    return nullptr;
}

// Gives the Italian wording of an exit status, or nullptr for a code without a row. The result is
// the bare UTF-8 text of the table, without capital or full stop; the caller decodes it and makes
// a sentence of it.
const char *cliManualExitStatus(int code)
{
    // The row type has no name, so auto is the way to spell the loop variable.
    for (const auto &e : exitStatuses)
        if (e.code == code)
            return e.italian;
    return nullptr;
}

// The sections for the front of the page. The pointer alone does not tell where the table ends, so
// it is to be used with the count set here.
const CliManualSection *cliManualDescription(size_t &count)
{
    count = std::size(description);
    return description;
}

// The sections for the end of the page, with their number in count. They follow the exit statuses
// in manualPage(), so a section that should stand before the commands belongs in the description
// table instead.
const CliManualSection *cliManualClosing(size_t &count)
{
    count = std::size(closing);
    return closing;
}

// Gives the whole page as roff source in one string: title, name, synopsis, description, commands
// with their reports, global options, exit statuses and the closing sections. Fixed lines are
// written here as finished roff, with their escapes in place, and only text from the tables goes
// through roff(). Passing a fixed line through it as well would print its escapes instead of
// obeying them.
QString manualPage(ManualLanguage l, const QString &version)
{
    // Chooses the fixed headings and the summaries, which are not kept as text pairs; the longer
    // texts choose by l through in().
    const bool it = l == ManualLanguage::Italian;
    // The title line: page name, section 1 for user commands, an empty date, the program with its
    // version, and the heading of the manual. version is put between double quotes unescaped, so
    // it may hold neither a quote nor a backslash. The .nh after it switches hyphenation off, so
    // that long option names and paths are not broken at line ends.
    QString page = QStringLiteral(".TH CRONARCA 1 \"\" \"cronarca %1\" \"%2\"\n.nh\n")
                       .arg(version, it ? QStringLiteral("Comandi utente") : QStringLiteral("User Commands"));
    // The form "name \\- description" on one line is what the manual index tools look for when
    // they collect short descriptions, so this line keeps it and is not broken up.
    page += it ? QStringLiteral(".SH NOME\ncronarca \\- archivio e analisi degli scarichi dei tachigrafi digitali\n")
               : QStringLiteral(".SH NAME\ncronarca \\- archive and analysis of digital tachograph downloads\n");
    page += it ? QStringLiteral(".SH SINTESI\n") : QStringLiteral(".SH SYNOPSIS\n");
    // The same synopsis constants serve the help text, so the two cannot drift apart. Escaped as
    // code, "[--archive PATH" gets two minus signs.
    page += QStringLiteral(".B %1\n").arg(roff(QString::fromUtf8(it ? UsageSynopsisItalian : UsageSynopsisEnglish), true));
    // n holds the number of commands from here to the end of the commands section, where the
    // second loop over cmds still needs it. It must not be used for another table before that.
    size_t n = 0;
    const CliCommand *cmds = cliCommands(n);
    // Each command starts on a new line through .br; without it roff would fill all the synopses
    // into one paragraph. For "decode FILE" the source is the bold program name, then "[options]
    // decode FILE" with the word in brackets in italics. The \\f escapes belong to the fixed text,
    // and only the synopsis is escaped.
    for (size_t i = 0; i < n; ++i)
        page += QStringLiteral(".br\n.B cronarca\n[\\fI%1\\fP] %2\n")
                    .arg(it ? QStringLiteral("opzioni") : QStringLiteral("options"), roff(QString::fromUtf8(cmds[i].synopsis), true));
    // These two are options and not rows of the command table, so the loop above does not give
    // them. The dashes are escaped by hand because the line does not pass through roff().
    page += QStringLiteral(".br\n.B cronarca \\-\\-help\n.br\n.B cronarca \\-\\-version\n");

    // A count of its own: using n here would overwrite the number of commands, and the loop
    // further down would run over the wrong number of rows.
    size_t d = 0;
    const CliManualSection *desc = cliManualDescription(d);
    page += sections(desc, d, l);

    page += it ? QStringLiteral(".SH COMANDI\n") : QStringLiteral(".SH COMMANDS\n");
    // The second walk over the commands, now with their full text. cmds and n are still those of
    // the synopsis, so both parts of the page list the same commands in the same order.
    for (size_t i = 0; i < n; ++i) {
        // Null for a command without a manual entry; each use of m below checks for that, so such
        // a command is still printed.
        const CliManualCommand *m = cliManualCommand(cmds[i].name);
        // The heading is in double quotes so that roff takes the synopsis, blanks and all, as one
        // argument. A synopsis in the command table may therefore hold no double quote, which
        // would end the heading early.
        page += QStringLiteral(".SS \"%1\"\n").arg(roff(QString::fromUtf8(cmds[i].synopsis), true));
        // Reads as (it && m) ? ... : ..., so the English page, and an Italian one without an
        // entry, take the summary of the command table. "decode" gives "Decoded content of a
        // download file as JSON on stdout." in English once sentence() has been over it.
        const QString summary = it && m ? QString::fromUtf8(m->italianSummary) : QString::fromUtf8(cmds[i].summary);
        page += QStringLiteral(".PP\n%1\n").arg(roff(sentence(summary), false));
        // The long text comes in both languages, so here the entry alone decides and not the
        // language.
        if (m)
            page += paragraphs(m->text.in(l));
        // The reports have a table of their own, so they are added for this one command, after its
        // general text. The comparison is with the name in the command table: renaming the command
        // there would drop the report list from the page without any error.
        if (std::strcmp(cmds[i].name, "report") == 0)
            page += reportParagraphs(l);
    }

    page += it ? QStringLiteral(".SH OPZIONI GLOBALI\n") : QStringLiteral(".SH GLOBAL OPTIONS\n");
    page += it ? QStringLiteral(".PP\nValgono prima e dopo il comando.\n")
               : QStringLiteral(".PP\nThey may stand before or after the command.\n");
    // From here n counts the options, and the number of commands is gone. Anything more about the
    // commands has to be added above this line.
    const CliOption *opts = cliGlobalOptions(n);
    for (size_t i = 0; i < n; ++i) {
        // Null when the option has no entry; it is then printed with the summary of the option
        // table and nothing more.
        const CliManualOption *m = cliManualOption(opts[i].name);
        const QString summary = it && m ? QString::fromUtf8(m->italianSummary) : QString::fromUtf8(opts[i].summary);
        // The summary becomes a full sentence before anything is added, so that the further
        // sentences can follow after one blank. For --workdir the English text begins "Program
        // folder (data files, keys, default archive). Runs the program as from a program folder".
        QString text = sentence(summary);
        // An empty text would leave a blank at the end of the line, so it is tested first. --help
        // and --version have such empty texts.
        if (m && !m->more.in(l).isEmpty())
            text += u' ' + m->more.in(l);
        // Escaped once, after the two pieces are joined. The text is one body under its tag and is
        // not split into paragraphs, so the further sentences must not hold a blank line or an '@'
        // tag.
        page += QStringLiteral(".TP\n.B %1\n%2\n").arg(roff(QString::fromUtf8(opts[i].synopsis), true), roff(text, false));
    }

    page += it ? QStringLiteral(".SH STATO DI USCITA\n") : QStringLiteral(".SH EXIT STATUS\n");
    // n changes its meaning once more and now counts the exit statuses. The codes and their order
    // come from Cli.cpp, the same as in the help text.
    const CliExitStatus *exits = cliExitStatuses(n);
    for (size_t i = 0; i < n; ++i) {
        // Looked up on both pages but used on the Italian one only. A null result falls back to
        // the English summary, so a status is never printed without words.
        const char *italian = cliManualExitStatus(exits[i].code);
        const QString text = it && italian ? QString::fromUtf8(italian) : QString::fromUtf8(exits[i].summary);
        // The first arg() fills %1 with the number and the second fills %2. Chaining them is
        // harmless in this order, since the digits of a number cannot bring in another place
        // marker. Code 2 gives the tag 2 and the body "Bad usage." in English.
        page += QStringLiteral(".TP\n.B %1\n%2\n").arg(exits[i].code).arg(roff(sentence(text), false));
    }
    // The general table above says only what the codes mean overall. Commands may use them more
    // narrowly: verify, for one, gives 2 for a file that cannot be read or decoded, so the reader
    // is sent back to the command texts.
    page += it ? QStringLiteral(".PP\nOgni comando precisa qui sopra il significato dei suoi stati di uscita.\n")
               : QStringLiteral(".PP\nEach command above tells what its exit statuses mean.\n");

    // Counts the closing sections, which end the page. Since sections() ends its output with a
    // newline, the page ends with one too.
    size_t c = 0;
    const CliManualSection *close = cliManualClosing(c);
    page += sections(close, c, l);
    return page;
}
