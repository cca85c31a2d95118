// The display and printout texts in English, German, Spanish, French and Italian.
#include "machine/LanguageHandler.h"

// Rows are message ids; columns follow the language index (English, German, Spanish, French,
// Italian). "TRANSLATE ME" marks a text that has no translation: the English one is shown.
// The three-part rows 115 to 117 hold the key to type, the label shown and its description.
// Key glyphs of the LCD fonts: Θ run button, ē Enter, ū Up, đ Down, π decimal point, κ decimal comma.

const char* const LanguageHandler::dispmsg_addresses[DISPLAY_ROWS][LANGUAGES] = {
    {"", "", "", "", ""},  // 0
    {"System", "Systemtest", "Verificación", "Vérification", "Verifica"},  // 1
    {"Check", "wird", "del sistema", "du système", "del sistema"},  // 2
    {"In Progress", "durchgeführt", "en curso", "en cours", "in corso"},  // 3
    {"Please Wait", "Bitte warten", "Espere", "Patientez", "Attendere"},  // 4
    {"Ready", "Bereit", "Listo", "Prêt", "Pronto"},  // 5
    {"Insert Sample", "Probe einsetzen", "Inserte muestra", "Insérer le tube", "Inserire campione"},  // 6
    {"Close Door", "Deckel schließen", "Cierre la tapa", "Fermer la porte", "Chiudere porta"},  // 7
    {" ", " ", " ", " ", " "},  // 8
    {"Press ", "Θ drücken", "Oprimir Θ", "Appuyez sur Θ", "Premere Θ"},  // 9
    {"Mixing Cycle", "Mischzyklus", "Ciclo de mezcla", "Cycle mélange", "Miscelazione"},  // 10
    {" ", " ", " ", " ", " "},  // 11
    {"Running", "läuft", "en curso", "en cours", "in corso"},  // 12
    {"Centrifuge Cycle", "Zentrifugation", "Centrifugado", "Centrifugation", "Centrifugazione"},  // 13
    {" ", " ", " ", " ", " "},  // 14
    {"Running", "läuft", "en curso", "en cours", "in corso"},  // 15
    {" ", " ", " ", " ", " "},  // 16
    {"Time Remaining", "Restzeit", "Tiempo restante", "Temps restant", "Tempo residuo"},  // 17
    {"Reading Cycle", "Messung", "Lectura", "Lecture", "Lettura"},  // 18
    {"In Progress", "läuft", "en curso", "en cours", "in corso"},  // 19
    {"Please", "Bitte", "Por favor", "Veuillez", "Si prega di"},  // 20
    {"Remove", "Probe", "retire", "retirer", "rimuovere"},  // 21
    {"Sample", "entnehmen", "la muestra", "l'échantillon", "il campione"},  // 22
    {"Press ", "Drücken Sie Θ", "y oprimir Θ", "Appuyez Θ", "Premere Θ"},  // 23
    {"To Continue", "zum Fortfahren", "para continuar", "pour continuer", "per continuare"},  // 24
    {"Sample Not", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 25
    {"Present", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 26
    {"(Open Door)", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 27
    {"Sample", "Verschluss", "Tapón de la", "Bouchon du", "Tappo"},  // 28
    {"Cap Not", "nicht richtig", "muestra mal", "tube mal", "non inserito"},  // 29
    {"Seated", "aufgesetzt", "colocado", "enfoncé", "correttamente"},  // 30
    {"Close", "Deckel", "Cierre", "Fermer", "Chiudere"},  // 31
    {"Door", "schließen", "la tapa", "la porte", "la porta"},  // 32
    {"Unit is too", "Gerät ist", "La unidad está", "Appareil", "Unità"},  // 33
    {" ", "zu heiß", "demasiado", "trop chaud", "troppo calda"},  // 34
    {"hot to", "für den", "caliente para", "pour", "per il"},  // 35
    {"operate", "Betrieb", "funcionar", "fonctionner", "funzionamento"},  // 36
    {"Unit is too", "Gerät ist", "La unidad está", "Appareil", "Unità"},  // 37
    {" ", "zu kalt", "demasiado", "trop froid", "troppo fredda"},  // 38
    {"cold to", "für den", "fría para", "pour", "per il"},  // 39
    {"operate", "Betrieb", "funcionar", "fonctionner", "funzionamento"},  // 40
    {" ", " ", " ", " ", " "},  // 41
    {"Please Wait", "Bitte warten", "Espere", "Patientez", "Attendere"},  // 42
    {"Checking", "Probe", "Verificando", "Vérification", "Verifica"},  // 43
    {"the", "wird", "la", "de", "del"},  // 44
    {"Sample", "geprüft", "muestra", "l'échantillon", "campione"},  // 45
    {"Please", "Bitte", "Por favor", "Veuillez", "Si prega di"},  // 46
    {"remove", "Probe", "retire la", "retirer", "rimuovere"},  // 47
    {"sample", "entnehmen", "muestra", "l'échantillon", "il campione"},  // 48
    {"RUN Key...", "RUN-Taste...", "Tecla RUN...", "Touche RUN...", "Tasto RUN..."},  // 49
    {" ", " ", " ", " ", " "},  // 50
    {"Depressed", "gedrückt", "oprimida", "enfoncée", "premuto"},  // 51
    {"Please", "Bitte", "Espere", "Veuillez", "Attendere"},  // 52
    {"Wait . . .", "warten . . .", "por favor . . .", "patienter . . .", "prego . . ."},  // 53
    {"Aborting", "Lauf wird", "Cancelando", "Annulation", "Annullamento"},  // 54
    {"Run...", "abgebrochen...", "ciclo...", "du cycle...", "ciclo..."},  // 55
    {"", "", "", "", ""},  // 56
    {"Analyzing", "Probendaten", "Analizando", "Analyse des", "Analisi dei"},  // 57
    {"Sample", "werden", "datos de la", "données de", "dati del"},  // 58
    {"Data", "ausgewertet", "muestra", "l'échantillon", "campione"},  // 59
    {"Instr. s/n", "Serien-Nr.", "N/S instr.", "N/S app.", "N/S strum."},  // 60
    {"Insert or", "USB-Stick", "Inserte o", "Insérez ou", "Inserire o"},  // 61
    {"reinsert", "einstecken oder", "vuelva a insertar", "réinsérez", "reinserire"},  // 62
    {"USB drive", "neu einstecken", "la unidad USB", "la clé USB", "l'unità USB"},  // 63
    // 64
    {"or press ESC to exit",
     "oder ESC zum Beenden",
     "u oprima ESC para salir",
     "ou ESC pour quitter",
     "o premere ESC per uscire"},
    {"-unused-", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 65
    {"Please remove", "Bitte USB-Stick", "Retire la", "Retirez la", "Rimuovere"},  // 66
    {"USB drive", "entfernen", "unidad USB", "clé USB", "l'unità USB"},  // 67
    {"", "", "", "", ""},  // 68
    // 69
    {"Then press ē to exit",
     "Dann ē zum Beenden",
     "Luego oprima ē",
     "Puis ē pour quitter",
     "Poi ē per uscire"},
    // 70
    {"Writing support file",
     "Support-Datei wird",
     "Escribiendo archivo",
     "Écriture du fichier",
     "Scrittura file di"},
    {"to USB drive", "auf USB-Stick", "de soporte en", "de support sur", "supporto su"},  // 71
    {"", "geschrieben", "la unidad USB", "la clé USB", "unità USB"},  // 72
    // 73
    {"(approximately 60 seconds)",
     "(etwa 60 Sekunden)",
     "(unos 60 segundos)",
     "(environ 60 secondes)",
     "(circa 60 secondi)"},
    {"Support file FAILED", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 74
    {"Please remove", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 75
    {"USB drive", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 76
    {"Then press ē to exit", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 77
    {"Tube Error", "Röhrchenfehler", "Error de tubo", "Erreur de tube", "Errore provetta"},  // 78
    {"Low Fill Error", "Unterfüllung", "Llenado bajo", "Tube sous-rempli", "Riempimento basso"},  // 79
    {"High Fill Error", "Überfüllung", "Llenado alto", "Tube trop rempli", "Riempimento alto"},  // 80
    {"Sample Error", "Probenfehler", "Error de muestra", "Erreur échantillon", "Errore campione"},  // 81
    {"Saving Speed", "Drehzahldaten", "Guardando datos", "Enregistrement", "Salvataggio dati"},  // 82
    {"Data.....", "speichern.....", "de velocidad.....", "vitesse.....", "velocità....."},  // 83
    {"Saving Filter", "Filterdaten", "Guardando datos", "Enregistrement", "Salvataggio dati"},  // 84
    {"Data.....", "speichern.....", "de filtro.....", "filtre.....", "filtro....."},  // 85
    {"Internal", "Interner", "Impresora", "Imprimante", "Stampante"},  // 86
    {"printer", "Drucker", "interna", "interne", "interna"},  // 87
    {"is out of paper.", "ohne Papier.", "sin papel.", "sans papier.", "senza carta."},  // 88
    {"Internal", "Interner", "Impresora", "Imprimante", "Stampante"},  // 89
    {"printer", "Drucker", "interna", "interne", "interna"},  // 90
    {"is offline.", "ist offline.", "desconectada.", "hors ligne.", "non in linea."},  // 91
    {"External", "Externer", "Impresora", "Imprimante", "Stampante"},  // 92
    {"printer", "Drucker", "externa", "externe", "esterna"},  // 93
    {"of paper", "ohne Papier", "sin papel", "sans papier", "senza carta"},  // 94
    {"Check", "Prüfen", "Revisar", "Vérifier", "Controllare"},  // 95
    {"Check", "Drucker", "Revisar", "Vérifier", "Controllare"},  // 96
    {"Printer.....", "prüfen.....", "impresora.....", "imprimante.....", "stampante....."},  // 97
    {"Press Θ", "Θ drücken", "Oprimir Θ", "Appuyez sur Θ", "Premere Θ"},  // 98
    {"Cannot", "Ergebnisse", "No se pueden", "Impossible", "Impossibile"},  // 99
    {"Print", "nicht", "imprimir los", "d'imprimer", "stampare"},  // 100
    {"Results", "druckbar", "resultados", "les résultats", "i risultati"},  // 101
    {"Press Θ", "Θ drücken", "Oprimir Θ", "Appuyez sur Θ", "Premere Θ"},  // 102
    {"Sample", "Probe", "Muestra", "Échantillon", "Campione"},  // 103
    {"already", "bereits", "ya", "déjà", "già"},  // 104
    {"processed", "analysiert", "procesada", "analysé", "analizzato"},  // 105
    {"Use ū or đ to", "Zur Kontrasteinstellung", "Use ū o đ para", "Utilisez ū ou đ", "Usare ū o đ per"},  // 106
    // 107
    {"adjust contrast",
     "ū oder đ drücken",
     "ajustar contraste",
     "pour le contraste",
     "regolare contrasto"},
    {"Use ESC or ē", "Zum Beenden", "Use ESC o ē", "ESC ou ē", "Usare ESC o ē"},  // 108
    {"to exit", "ESC oder ē drücken", "para salir", "pour quitter", "per uscire"},  // 109
    {".", ",", ",", ",", ","},  // 110
    {"π", "κ", "κ", "κ", "κ"},  // 111
    {"L", "l", "l", "l", "l"},  // 112
    {"Use ESC or ē", "ESC oder ē", "Use ESC o ē", "ESC ou ē", "Usare ESC o ē"},  // 113
    {"to Exit.", "zum Beenden.", "para salir.", "pour quitter.", "per uscire."},  // 114
    // 115
    {"S\0S\0for Sample ID",
     "P\0P\0für Probe-ID",
     "E\0E\0para ID de ejemplo",
     "T\0T\0pour identifiant test",
     "C\0C\0per ID campione"},
    // 116
    {"O\0O\0for Operator ID",
     "B\0B\0für Bediener-ID",
     "O\0O\0para ID de operador",
     "O\0O\0pour identifiant opérateur",
     "O\0O\0per ID operatore"},
    // 117
    {"\0ESC\0to cancel",
     "\0ESC\0zum Abbrechen",
     "\0ESC\0para cancelar",
     "\0ESC\0pour annuler",
     "\0ESC\0per annullare"},
    {"membrane key.", "Folientaste.", "tecla de membrana.", "touche à membrane.", "tasto a membrana."},  // 118
    // 119
    {"Keyboard Connected",
     "Tastatur verbunden",
     "Teclado conectado",
     "Clavier connecté",
     "Tastiera collegata"},
    {"Failed to find", "Keine PC-Tastatur", "No se encontró", "Clavier PC", "Tastiera PC"},  // 120
    {"PC keyboard.", "gefunden.", "el teclado de PC.", "introuvable.", "non trovata."},  // 121
    {"Use ESC or ē", "ESC oder ē", "Use ESC o ē", "ESC ou ē", "Usare ESC o ē"},  // 122
    {"to Exit.", "zum Beenden.", "para salir.", "pour quitter.", "per uscire."},  // 123
    {"%m/%d/%Y", "%d.%m.%Y", "%d/%m/%Y", "%d/%m/%Y", "%d/%m/%Y"},  // 124
    {"OPTIONS:", "OPTIONEN:", "OPCIONES:", "OPTIONS :", "OPZIONI:"},  // 125
    {"LCD Contrast", "LCD-Kontrast", "Contraste LCD", "Contraste LCD", "Contrasto LCD"},  // 126
    {"Date and Time", "Datum und Zeit", "Fecha y hora", "Date et heure", "Data e ora"},  // 127
    {"Printer Settings", "Drucker", "Impresoras", "Imprimantes", "Stampanti"},  // 128
    {"Support", "Service", "Soporte", "Assistance", "Assistenza"},  // 129
    {"Set Language", "Sprache", "Idioma", "Langue", "Lingua"},  // 130
    {"Units", "Einheiten", "Unidades", "Unités", "Unità"},  // 131
    // 132
    {"Shipping Preparation",
     "Versandvorbereitung",
     "Preparar envío",
     "Préparer l'envoi",
     "Prepara spedizione"},
    {"EXIT", "ENDE", "SALIR", "QUITTER", "ESCI"},  // 133
    {"DATE AND TIME", "DATUM UND UHRZEIT", "FECHA Y HORA", "DATE ET HEURE", "DATA E ORA"},  // 134
    {"Year", "Jahr", "Año", "Année", "Anno"},  // 135
    {"Month", "Monat", "Mes", "Mois", "Mese"},  // 136
    {"Date", "Tag", "Día", "Jour", "Giorno"},  // 137
    {"Hour", "Stunde", "Hora", "Heure", "Ora"},  // 138
    {"Minute", "Minute", "Minuto", "Minute", "Minuto"},  // 139
    {"UPDATE", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 140
    {"PRINTER SETTINGS", "DRUCKER", "IMPRESORAS", "IMPRIMANTES", "STAMPANTI"},  // 141
    {"Internal printer", "Interner Drucker", "Impresora interna", "Imprimante interne", "Stampante interna"},  // 142
    {"External printer", "Externer Drucker", "Impresora externa", "Imprimante externe", "Stampante esterna"},  // 143
    {"Enable", "Einschalten", "Activar", "Activer", "Attivare"},  // 144
    {"Disable", "Ausschalten", "Desactivar", "Désactiver", "Disattivare"},  // 145
    {"SUPPORT", "SERVICE", "SOPORTE", "ASSISTANCE", "ASSISTENZA"},  // 146
    // 147
    {"Create Support File",
     "Support-Datei erstellen",
     "Crear archivo soporte",
     "Créer fichier support",
     "Crea file assistenza"},
    // 148
    {"Upgrade Software",
     "Software-Update",
     "Actualizar software",
     "Mise à jour logiciel",
     "Aggiorna software"},
    {"LANGUAGES", "SPRACHEN", "IDIOMAS", "LANGUES", "LINGUE"},  // 149
    {"UNITS", "EINHEITEN", "UNIDADES", "UNITÉS", "UNITA'"},  // 150
    {"STD Units", "Standardeinheiten", "Unidades STD", "Unités STD", "Unità STD"},  // 151
    {"SI Units", "SI-Einheiten", "Unidades SI", "Unités SI", "Unità SI"},  // 152
    // 153
    {"Shipping Preparation",
     "Versandvorbereitung",
     "Preparar envío",
     "Préparer l'envoi",
     "Prepara spedizione"},
    {"Complete", "abgeschlossen", "completado", "terminé", "completata"},  // 154
    {"Performing", "Durchführung", "Realizando", "Exécution", "Esecuzione"},  // 155
    {"OXEL Analytical", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 156
    {"QC", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 157
    // 158
    {"Press ESC to cancel",
     "ESC drücken zum Abbrechen",
     "Oprima ESC para cancelar",
     "ESC pour annuler",
     "Premere ESC per annullare"},
    {"More Options", "Weitere Optionen", "Más opciones", "Autres options", "Altre opzioni"},  // 159
    {"Disable Color", "Farbe aus", "Desactivar color", "Désactiver couleur", "Disattiva colore"},  // 160
    {"Enable Color", "Farbe ein", "Activar color", "Activer couleur", "Attiva colore"},  // 161
    {"Enable Printer", "Drucker ein", "Activar impresora", "Activer imprimante", "Attiva stampante"},  // 162
    {"Disable Printer", "Drucker aus", "Desact. impresora", "Désact. imprimante", "Disattiva stampante"},  // 163
    {"Internal Printer", "Interner Drucker", "Impresora interna", "Imprimante interne", "Stampante interna"},  // 164
    {"External Printer", "Externer Drucker", "Impresora externa", "Imprimante externe", "Stampante esterna"},  // 165
    {"Internal", "Intern", "Interna", "Interne", "Interna"},  // 166
    {"External", "Extern", "Externa", "Externe", "Esterna"},  // 167
    {"Printer", "Drucker", "Impresora", "Imprimante", "Stampante"},  // 168
    {"Enabled", "Ein", "Activada", "Activée", "Attiva"},  // 169
    {"Disabled", "Aus", "Desactivada", "Désactivée", "Disattivata"},  // 170
    {"INTERNAL PRINTER", "INTERNER DRUCKER", "IMPRESORA INTERNA", "IMPRIMANTE INTERNE", "STAMPANTE INTERNA"},  // 171
    {"EXTERNAL PRINTER", "EXTERNER DRUCKER", "IMPRESORA EXTERNA", "IMPRIMANTE EXTERNE", "STAMPANTE ESTERNA"},  // 172
    {"MORE OPTIONS", "WEITERE OPTIONEN", "OTRAS OPCIONES", "AUTRES OPTIONS", "ALTRE OPZIONI"},  // 173
    {"Color", "Farbe", "Color", "Couleur", "Colore"},  // 174
    {"Enabled", "Ein", "Activado", "Activée", "Attivo"},  // 175
    {"Disabled", "Aus", "Desactivado", "Désactivée", "Disattivato"},  // 176
    {"STD", "STD", "STD", "STD", "STD"},  // 177
    {"SI", "SI", "SI", "SI", "SI"},  // 178
    {"Units", "Einheiten", "Unidades", "Unités", "Unità"},  // 179
    {"Selected", "gewählt", "elegidas", "choisies", "scelte"},  // 180
    {"External", "Problem mit", "Problema de", "Problème", "Problema"},  // 181
    {"Printer", "externem", "impresora", "imprimante", "stampante"},  // 182
    {"Problem", "Drucker", "externa", "externe", "esterna"},  // 183
    {"Hematocrit", "Hämatokrit", "Hematocrito", "Hématocrite", "Ematocrito"},  // 184
    {"Hemoglobin", "Hämoglobin", "Hemoglobina", "Hémoglobine", "Emoglobina"},  // 185
    {"MCHC", "MCHC", "CHCM", "CCMH", "MCHC"},  // 186
    {"Platelets", "Thrombozyten", "Plaquetas", "Plaquettes", "Piastrine"},  // 187
    {"Total WBC", "Leukozyten", "Leucocitos", "Leucocytes", "Leucociti"},  // 188
    {"Granulocytes", "Granulozyten", "Granulocitos", "Granulocytes", "Granulociti"},  // 189
    {"%Granulocytes", "%Granulozyten", "%Granulocitos", "%Granulocytes", "%Granulociti"},  // 190
    {"Lymphs+Monos", "Lympho+Mono", "Linfos+Monos", "Lympho+Mono", "Linfo+Mono"},  // 191
    {"%Lymphs+Monos", "%Lympho+Mono", "%Linfos+Monos", "%Lympho+Mono", "%Linfo+Mono"},  // 192
    {"Time Format", "Zeitformat", "Formato hora", "Format heure", "Formato ora"},  // 193
    {"Now Printing", "Druck läuft", "Imprimiendo", "Impression", "Stampa in corso"},  // 194
    {"- With OXEL Analytical QC -", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 195
    {"Press Θ", "Θ drücken", "Oprimir Θ", "Appuyez sur Θ", "Premere Θ"},  // 196
    {"To Re-Scan", "um die Probe", "para volver a", "pour relire", "per rileggere"},  // 197
    {"Sample.", "neu zu lesen.", "leer la muestra.", "l'échantillon.", "il campione."},  // 198
    {"Sample ID Number", "Proben-ID", "ID de muestra", "ID échantillon", "ID campione"},  // 199
    {"Operator ID Number", "Bediener-ID", "ID de operador", "ID opérateur", "ID operatore"},  // 200
    {"English", "English", "English", "English", "English"},  // 201
    {"Deutsch", "Deutsch", "Deutsch", "Deutsch", "Deutsch"},  // 202
    {"Español", "Español", "Español", "Español", "Español"},  // 203
    {"Français", "Français", "Français", "Français", "Français"},  // 204
    {"Italiano", "Italiano", "Italiano", "Italiano", "Italiano"},  // 205
    {"Export Stored Results", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 206
    {"Repositioning", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 207
    {"Aborting Run", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 208
    {"Please Discard", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 209
    {"Sample", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 210
    {"Please Open", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 211
    {"Door Manually", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 212
    {"Please", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 213
    {"Open Door", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 214
};

// Row index is id minus 500. Rows 530 to 541 are read in month order as 530 + tm_mon. Row 549
// holds the strftime formats whose MONTH placeholder formatDatePrintFormat replaces. Rows 521 and
// 523 each hold a printf float conversion inside the text.
const char* const LanguageHandler::prtpmsg_addresses[PRINTOUT_ROWS][LANGUAGES] = {
    // 500
    {"ZUB OXEL - Hematology Results",
     "ZUB OXEL - Hämatologie-Ergebnisse",
     "ZUB OXEL - Resultados hematología",
     "ZUB OXEL - Résultats hématologie",
     "ZUB OXEL - Risultati ematologici"},
    // 501
    {"Hematology Results",
     "Hämatologie-Ergebnisse",
     "Resultados de hematología",
     "Résultats d'hématologie",
     "Risultati ematologici"},
    // 502
    {"Patient:___________________________",
     "Patient:___________________________",
     "Paciente:__________________________",
     "Patient :__________________________",
     "Paziente:__________________________"},
    // 503
    {"Control Sample:",
     "Kontrollprobe:",
     "Muestra de control:",
     "Échantillon de contrôle :",
     "Campione di controllo:"},
    {"Date: ", "Datum: ", "Fecha: ", "Date : ", "Data: "},  // 504
    {"Time: ", "Zeit: ", "Hora: ", "Heure : ", "Ora: "},  // 505
    {"OXEL Analytical QC:", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 506
    {"Passed", "Bestanden", "Aprobado", "Réussi", "Superato"},  // 507
    {"Failed", "Nicht bestanden", "Fallido", "Échoué", "Non superato"},  // 508
    {" No Report", " Kein Ergebnis", " Sin resultado", " Pas de résultat", " Nessun referto"},  // 509
    // 510
    {"Hematocrit       =",
     "Hämatokrit       =",
     "Hematocrito      =",
     "Hématocrite      =",
     "Ematocrito       ="},
    // 511
    {"Hemoglobin       =",
     "Hämoglobin       =",
     "Hemoglobina      =",
     "Hémoglobine      =",
     "Emoglobina       ="},
    // 512
    {"MCHC             =",
     "MCHC             =",
     "CHCM             =",
     "CCMH             =",
     "MCHC             ="},
    // 513
    {"Platelets        =",
     "Thrombozyten     =",
     "Plaquetas        =",
     "Plaquettes       =",
     "Piastrine        ="},
    // 514
    {"Total WBC        =",
     "Leukozyten       =",
     "Leucocitos       =",
     "Leucocytes       =",
     "Leucociti        ="},
    // 515
    {"Granulocytes     =",
     "Granulozyten     =",
     "Granulocitos     =",
     "Granulocytes     =",
     "Granulociti      ="},
    // 516
    {"% Granulocytes   =",
     "% Granulozyten   =",
     "% Granulocitos   =",
     "% Granulocytes   =",
     "% Granulociti    ="},
    // 517
    {"Lymphs+Monos     =",
     "Lympho+Mono      =",
     "Linfos+Monos     =",
     "Lympho+Mono      =",
     "Linfo+Mono       ="},
    // 518
    {"% Lymphs+Monos   =",
     "% Lympho+Mono    =",
     "% Linfos+Monos   =",
     "% Lympho+Mono    =",
     "% Linfo+Mono     ="},
    // 519
    {"       Out of Operating Range      ",
     "    Außerhalb des Messbereichs     ",
     "    Fuera del rango de medición    ",
     "   Hors plage de fonctionnement    ",
     "     Fuori dal campo di misura     "},
    // 520
    {"         Less Than",
     "       Kleiner als",
     "         Menor que",
     "       Inférieur à",
     "         Minore di"},
    // 521
    {"Less Than %2.1f g/dL",
     "Unter %2.1f g/dl",
     "Menos que %2.1f g/dl",
     "moins de %2.1f g/dl",
     "Minore di %2.1f g/dl"},
    // 522
    {"      Greater Than",
     "        Größer als",
     "         Mayor que",
     "        Supérieur à",
     "       Maggiore di"},
    // 523
    {"Greater Than %3.1f g/dL",
     "Über %3.1f g/dl",
     "Más que %3.1f g/dl",
     "supérieur �  %3.1f g/dl",
     "Maggiore di %3.1f g/dl"},
    {"Sample Error", "Probenfehler", "Error de muestra", "Erreur échantillon", "Errore campione"},  // 524
    {"Tube Error", "Röhrchenfehler", "Error de tubo", "Erreur de tube", "Errore provetta"},  // 525
    {"Low Fill Error", "Unterfüllung", "Llenado bajo", "Tube sous-rempli", "Riempimento basso"},  // 526
    {"High Fill Error", "Überfüllung", "Llenado alto", "Tube trop rempli", "Riempimento alto"},  // 527
    {"Less than", "Kleiner als", "Menor que", "Inférieur à", "Minore di"},  // 528
    {"Greater than", "Größer als", "Mayor que", "Supérieur à", "Maggiore di"},  // 529
    {"JAN", "JAN", "ENE", "JAN", "GEN"},  // 530
    {"FEB", "FEB", "FEB", "FEV", "FEB"},  // 531
    {"MARCH", "MRZ", "MAR", "MARS", "MAR"},  // 532
    {"APRIL", "APR", "ABR", "AVR", "APR"},  // 533
    {"MAY", "MAI", "MAYO", "MAI", "MAG"},  // 534
    {"JUNE", "JUNI", "JUN", "JUIN", "GUIG"},  // 535
    {"JULY", "JULI", "JUL", "JUIL", "LUGL"},  // 536
    {"AUG", "AUG", "AGO", "AOUT", "AGO"},  // 537
    {"SEPT", "SEPT", "SEPT", "SEPT", "SETT"},  // 538
    {"OCT", "OKT", "OCT", "OCT", "OTT"},  // 539
    {"NOV", "NOV", "NOV", "NOV", "NOV"},  // 540
    {"DEC", "DEZ", "DIC", "DEC", "DIC"},  // 541
    {"OXEL Analytical QC Results", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 542
    {"-- Level 1 --", "-- Stufe 1 --", "-- Nivel 1 --", "-- Niveau 1 --", "-- Livello 1 --"},  // 543
    {"-- Level 2 --", "-- Stufe 2 --", "-- Nivel 2 --", "-- Niveau 2 --", "-- Livello 2 --"},  // 544
    {"-- Level 3 --", "-- Stufe 3 --", "-- Nivel 3 --", "-- Niveau 3 --", "-- Livello 3 --"},  // 545
    {"Level 1", "Stufe 1", "Nivel 1", "Niveau 1", "Livello 1"},  // 546
    {"Level 2", "Stufe 2", "Nivel 2", "Niveau 2", "Livello 2"},  // 547
    {"Level 3", "Stufe 3", "Nivel 3", "Niveau 3", "Livello 3"},  // 548
    {"MONTH %d, %Y", "%d. MONTH %Y", "%d MONTH %Y", "%d MONTH %Y", "%d MONTH %Y"},  // 549
    // 550
    {"Instrument S/N:   ",
     "Seriennummer:     ",
     "N/S instrumento:  ",
     "N/S appareil :    ",
     "N/S strumento:    "},
    {"Synthetic Control Sample", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 551
    {"Unknown Sample Type", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 552
    {"---Check Calibration Label---", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 553
    {"", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 554
    {"No Tube Found", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 555
    {"", UNTRANSLATED, UNTRANSLATED, UNTRANSLATED, UNTRANSLATED},  // 556
};
