#pragma once
// Each measurement as a bar against its limits: the passing span green, the marginal band
// amber, beyond the limits red, and the unit's value marked on it.

#include "qc/Measurement.h"

#include <QWidget>

#include <vector>

namespace tavik {

class MeasurementBars : public QWidget {
public:
    explicit MeasurementBars(QWidget* parent = nullptr);

    void SetMeasurements(std::vector<Measurement> measurements);
    const std::vector<Measurement>& Measurements() const { return measurements_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int RowHeight() const;

    std::vector<Measurement> measurements_;
};

} // namespace tavik
