#include "client/View/ParameterSet.h"

#include "platform/kit/Matrix4.h"
#include "render/BaseParameter.h"
#include "render/MatrixParameter.h"
#include "render/VectorParameter.h"

#include <algorithm>
#include <cstddef>

namespace Client {

namespace {

// Rows without a time (a damaged curve) are not samples.
std::size_t rowCount(const TimeData& curve) { return std::min(curve.values.size(), curve.times.size()); }

// The four rows from first on as the matrix's rows; the curve holds the matrix as the shaders'
// registers read it, so the rows go into the parameter as they stand.
kit::Matrix4 matrixAt(const TimeData& curve, std::size_t first)
{
    kit::Matrix4 matrix{};
    for (std::size_t row = 0; row < 4; ++row) {
        const TimeData::Value& value = curve.values[first + row];
        matrix[row * 4 + 0] = value.x;
        matrix[row * 4 + 1] = value.y;
        matrix[row * 4 + 2] = value.z;
        matrix[row * 4 + 3] = value.w;
    }
    return matrix;
}

Render::Vector4 blend(const TimeData::Value& a, const TimeData::Value& b, float f)
{
    const float g = 1.0f - f;
    return {a.x * g + b.x * f, a.y * g + b.y * f, a.z * g + b.z * f, a.w * g + b.w * f};
}

void apply(Render::BaseParameter& parameter, const TimeData& curve, float t)
{
    auto* vector = dynamic_cast<Render::VectorDataParameter*>(&parameter);
    auto* matrix = vector == nullptr ? dynamic_cast<Render::MatrixDataParameter*>(&parameter) : nullptr;
    if (vector == nullptr && matrix == nullptr) {
        return;
    }
    // A sample is one row of a vector curve, four rows of a matrix curve; its time is its first row's.
    const std::size_t step = matrix != nullptr ? 4 : 1;
    const std::size_t rows = rowCount(curve);
    if (rows < step) {
        return;
    }
    if (rows == step) {
        if (matrix != nullptr) {
            matrix->setValue(matrixAt(curve, 0));
        } else {
            vector->setValue(curve.values[0]);
        }
        return;
    }
    t = std::clamp(t, 0.0f, 1.0f);

    // The last sample at or before t; before the first sample t lies in the wrap after the last.
    const std::size_t last = rows - step;
    std::size_t current = last;
    for (std::size_t k = last;; k -= step) {
        if (curve.times[k] <= t) {
            current = k;
            break;
        }
        if (k < step) {
            break;
        }
    }
    if (matrix != nullptr) {
        matrix->setValue(matrixAt(curve, current));
        return;
    }
    const std::size_t next = current + step < rows ? current + step : 0;
    float span = curve.times[next] - curve.times[current];
    if (next < current) {
        span += 1.0f;
    }
    float offset = t - curve.times[current];
    if (offset < 0.0f) {
        offset += 1.0f;
    }
    // Samples at one phase (the last at 1, the first at 0) span nothing: the later one holds.
    const float f = span != 0.0f ? offset / span : 0.0f;
    vector->setValue(blend(curve.values[current], curve.values[next], f));
}

} // namespace

ParameterSet::ParameterSet(const char* name) : name(Render::BaseParameter::internName(name)) {}

void ParameterSet::applyAt(float t) const
{
    for (const Core::RefPtr<ParameterSetting>& setting : settings) {
        if (setting) {
            applySetting(*setting, t);
        }
    }
}

void ParameterSet::applySetting(const ParameterSetting& setting, float t)
{
    if (setting.parameter && setting.timeData) {
        apply(*setting.parameter, *setting.timeData, t);
    }
}

void ParameterSet::collectByName(ParameterMap& map) const
{
    for (const Core::RefPtr<ParameterSetting>& setting : settings) {
        if (setting && setting->parameter && setting->parameter->getName() != nullptr) {
            map.try_emplace(setting->parameter->getName(), setting->parameter);
        }
    }
}

} // namespace Client
