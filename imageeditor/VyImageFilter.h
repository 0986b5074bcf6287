#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariant>

// A pixel filter of the image editor. Filters work on exactly four formats
// (ARGB32, BGR888, Grayscale8 and Indexed8, the last through its colour table
// only) and never change an image's size or format. Source and target may be
// the same image. Large images are processed in bands of rows on the global
// thread pool; the result is the same byte for byte as one pass from the top.
class VyImageFilter
{
public:
    virtual ~VyImageFilter();

    // The common precondition every filter runs first: false for a null
    // source or an unsupported format (the target is left alone); otherwise
    // the target is made an image of the source's size and format when it is
    // not one already, and the answer is true.
    virtual bool apply(const QImage &p_source, QImage &p_target) const;
    // The named parameter (names compare case-insensitively); an invalid
    // variant for a name the filter does not own.
    virtual QVariant parameter(const QString &p_name) const;
    // Integer parameters take exactly a QVariant::Int, clamped to their range;
    // the colour takes exactly a QVariant::UInt holding a QRgb. Anything else
    // is ignored.
    virtual void setParameter(const QString &p_name, const QVariant &p_value);
    virtual void resetParameter(const QString &p_name);
    // Whether apply writes every pixel of a target of that format, so the
    // target need not hold a copy of the source first. No filter writes the
    // pixels of a palette image.
    virtual bool writesEveryPixel(QImage::Format p_format) const;

    static bool isSupportedFormat(QImage::Format p_format);
};

class VyBrightnessImageFilter : public VyImageFilter
{
public:
    explicit VyBrightnessImageFilter(int p_deltaBrightness = 0);

    bool apply(const QImage &p_source, QImage &p_target) const override;
    QVariant parameter(const QString &p_name) const override;
    void setParameter(const QString &p_name, const QVariant &p_value) override;
    void resetParameter(const QString &p_name) override;

private:
    int m_deltaBrightness = 0;
};

class VyContrastImageFilter : public VyImageFilter
{
public:
    explicit VyContrastImageFilter(int p_deltaContrast = 0);

    bool apply(const QImage &p_source, QImage &p_target) const override;
    QVariant parameter(const QString &p_name) const override;
    void setParameter(const QString &p_name, const QVariant &p_value) override;
    void resetParameter(const QString &p_name) override;

    // The contrast pivot: the mean grey value of the image's pixels (qGray
    // weights) for ARGB32 and BGR888, the mean grey byte for Grayscale8, and
    // 0 for every other format and for an empty image.
    static double meanGray(const QImage &p_image);

private:
    int m_deltaContrast = 0;
};

class VyHueSaturationBrightnessImageFilter : public VyImageFilter
{
public:
    VyHueSaturationBrightnessImageFilter(int p_deltaHue = 0, int p_deltaSaturation = 0, int p_deltaBrightness = 0);

    bool apply(const QImage &p_source, QImage &p_target) const override;
    QVariant parameter(const QString &p_name) const override;
    void setParameter(const QString &p_name, const QVariant &p_value) override;
    void resetParameter(const QString &p_name) override;

private:
    int m_deltaHue = 0;
    int m_deltaSaturation = 0;
    int m_deltaBrightness = 0;
};

class VyInvertColorsImageFilter : public VyImageFilter
{
public:
    bool apply(const QImage &p_source, QImage &p_target) const override;
};

class VyReplaceFullTransparentPixelsWithColorImageFilter : public VyImageFilter
{
public:
    VyReplaceFullTransparentPixelsWithColorImageFilter();

    bool apply(const QImage &p_source, QImage &p_target) const override;
    QVariant parameter(const QString &p_name) const override;
    void setParameter(const QString &p_name, const QVariant &p_value) override;
    void resetParameter(const QString &p_name) override;

    bool writesEveryPixel(QImage::Format p_format) const override;

    void setReplacementColor(const QColor &p_color);

private:
    QColor m_replacementColor;
};
