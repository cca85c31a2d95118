// What a rendered scene is known to hold: its class, boundaries, rows and band colours.
#include "images/SceneTruth.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Three numbers in r, g, b order; rgbFromJson reads them back by position.
QJsonArray rgbToJson(const Rgb& c)
{
    return QJsonArray{c.r, c.g, c.b};
}

Rgb rgbFromJson(const QJsonValue& value)
{
    const QJsonArray a = value.toArray();
    return Rgb{a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble()};
}

}  // namespace

// Optional fields are omitted at their "unset" values (tubeCheck below 0, exposure not above 0,
// band row below 0, empty settings or values), and fromJson restores exactly those defaults when a
// key is absent.
QByteArray SceneTruth::toJson() const
{
    QJsonObject object;
    object[QStringLiteral("kind")] = kind;
    object[QStringLiteral("width")] = width;
    object[QStringLiteral("height")] = height;
    object[QStringLiteral("bayer")] = bayer;
    object[QStringLiteral("ppm")] = ppm;
    object[QStringLiteral("skew")] = skew;
    object[QStringLiteral("noiseSigma")] = noiseSigma;
    // Written as a 64-bit integer so seeds above the int range survive; fromJson reads it with
    // toInteger.
    object[QStringLiteral("seed")] = qint64(seed);
    if (tubeCheck >= 0)
        object[QStringLiteral("tubeCheck")] = tubeCheck;
    if (exposure > 0)
        object[QStringLiteral("exposure")] = exposure;
    QJsonObject columns;
    // QMap iterates in key order, so the same truth always gives the same text.
    for (auto it = boundaries.begin(); it != boundaries.end(); ++it)
        columns[it.key()] = it.value();
    object[QStringLiteral("boundaries")] = columns;
    QJsonObject rowObject;
    for (auto it = rows.begin(); it != rows.end(); ++it)
        rowObject[it.key()] = it.value();
    object[QStringLiteral("rows")] = rowObject;
    QJsonArray bandArray;
    for (const TruthBand& band : bands) {
        QJsonObject entry{{QStringLiteral("name"), band.name},
                          {QStringLiteral("first"), band.first},
                          {QStringLiteral("last"), band.last},
                          {QStringLiteral("colour"), rgbToJson(band.colour)}};
        if (band.row >= 0)
            entry[QStringLiteral("row")] = band.row;
        bandArray.append(entry);
    }
    object[QStringLiteral("bands")] = bandArray;
    if (!settings.isEmpty()) {
        QJsonObject texts;
        for (auto it = settings.begin(); it != settings.end(); ++it)
            texts[it.key()] = it.value();
        object[QStringLiteral("settings")] = texts;
    }
    if (!values.isEmpty()) {
        QJsonObject numbers;
        for (auto it = values.begin(); it != values.end(); ++it)
            numbers[it.key()] = it.value();
        object[QStringLiteral("values")] = numbers;
    }
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

bool SceneTruth::fromJson(const QByteArray& json, SceneTruth& truth)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // On a parse error or a non-object document, the passed truth is left untouched.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject object = doc.object();
    // Reset first so fields absent from the JSON never keep values from an earlier truth.
    truth = SceneTruth();
    truth.kind = object[QStringLiteral("kind")].toString();
    truth.width = object[QStringLiteral("width")].toInt();
    truth.height = object[QStringLiteral("height")].toInt();
    truth.bayer = object[QStringLiteral("bayer")].toString();
    truth.ppm = object[QStringLiteral("ppm")].toDouble();
    truth.skew = object[QStringLiteral("skew")].toDouble();
    truth.noiseSigma = object[QStringLiteral("noiseSigma")].toDouble();
    truth.seed = quint32(object[QStringLiteral("seed")].toInteger());
    // -1 when the key is absent, matching toJson's omission of a tubeCheck below 0.
    truth.tubeCheck = object[QStringLiteral("tubeCheck")].toInt(-1);
    truth.exposure = object[QStringLiteral("exposure")].toDouble();
    const QJsonObject columns = object[QStringLiteral("boundaries")].toObject();
    for (auto it = columns.begin(); it != columns.end(); ++it)
        truth.boundaries[it.key()] = it.value().toDouble();
    const QJsonObject rowObject = object[QStringLiteral("rows")].toObject();
    for (auto it = rowObject.begin(); it != rowObject.end(); ++it)
        truth.rows[it.key()] = it.value().toInt();
    for (const QJsonValue& value : object[QStringLiteral("bands")].toArray()) {
        const QJsonObject band = value.toObject();
        // A band without "row" gets -1, meaning the tube's centre row.
        truth.bands.append(TruthBand{band[QStringLiteral("name")].toString(), band[QStringLiteral("first")].toInt(),
                                     band[QStringLiteral("last")].toInt(),
                                     rgbFromJson(band[QStringLiteral("colour")]),
                                     band[QStringLiteral("row")].toInt(-1)});
    }
    const QJsonObject texts = object[QStringLiteral("settings")].toObject();
    for (auto it = texts.begin(); it != texts.end(); ++it)
        truth.settings[it.key()] = it.value().toString();
    const QJsonObject numbers = object[QStringLiteral("values")].toObject();
    for (auto it = numbers.begin(); it != numbers.end(); ++it)
        truth.values[it.key()] = it.value().toDouble();
    return true;
}

bool SceneTruth::write(const QString& path) const
{
    // QSaveFile writes to a temporary file; only commit replaces the target, so a failed or short
    // write leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray json = toJson();
    // A short write returns false before commit, and the temporary file is discarded.
    return file.write(json) == json.size() && file.commit();
}

bool SceneTruth::read(const QString& path, SceneTruth& truth)
{
    QFile file(path);
    // False when the file cannot be opened or its content is not a JSON object.
    return file.open(QIODevice::ReadOnly) && fromJson(file.readAll(), truth);
}
