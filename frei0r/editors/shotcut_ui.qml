import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Shotcut.Controls 1.0 as Shotcut

// The three tinct filters' interface: sliders in the functions' own units (degrees, factors,
// levels), each turned into the filter's 0..1 value by the filter's mapping.
Shotcut.KeyframableFilter {
    id: root

    // x = (shown - offset) / scale, as the filter maps x back; the tests check each entry
    // against the built filter.
    readonly property var params: [
        {"name": "hue", "label": "Hue", "scale": 360, "offset": -180, "minimum": -180, "maximum": 180, "default": 0, "decimals": 1, "suffix": " °"},
        {"name": "saturation", "label": "Saturation", "scale": 4, "offset": -1, "minimum": -1, "maximum": 3, "default": 1, "decimals": 2, "suffix": " ×"},
        {"name": "brightness", "label": "Brightness", "scale": 512, "offset": -256, "minimum": -256, "maximum": 256, "default": 0, "decimals": 1, "suffix": ""},
        {"name": "contrast", "label": "Contrast", "scale": 4, "offset": -1, "minimum": -1, "maximum": 3, "default": 1, "decimals": 2, "suffix": " ×"}
    ]
    // Only Tinctora has the switch; its text is what the filter reads as yes or no.
    readonly property bool hasLightness: filter.get('mlt_service') === 'frei0r.tinctora'

    // The texts the filter reads as yes; everything else it reads as no or leaves alone.
    function isYes(text) {
        return /^(yes|true|on|y)$/i.test(text) || parseFloat(text) >= 0.5;
    }

    function toX(i, shown) {
        return (shown - params[i].offset) / params[i].scale;
    }

    // Rounded to the decimals shown: the spin box cuts 51.19999 (x = 0.6) to 51.1.
    function toShown(i, x) {
        var unit = Math.pow(10, params[i].decimals);
        return Math.round((x * params[i].scale + params[i].offset) * unit) / unit;
    }

    function setControls() {
        if (rows.count < params.length)
            return ;
        var position = getPosition();
        blockUpdate = true;
        for (var i = 0; i < params.length; ++i) {
            var row = rows.itemAt(i);
            row.slider.value = toShown(i, filter.getDouble(params[i].name, position));
            row.keyframesButton.checked = filter.animateIn <= 0 && filter.animateOut <= 0 && filter.keyframeCount(params[i].name) > 0;
        }
        lightnessBox.checked = isYes(filter.get('lightness'));
        blockUpdate = false;
        enableControls(isSimpleKeyframesActive());
    }

    function enableControls(enabled) {
        for (var i = 0; i < rows.count; ++i) rows.itemAt(i).slider.enabled = enabled
    }

    function updateSimpleKeyframes() {
        setControls();
        for (var i = 0; i < rows.count; ++i) {
            var row = rows.itemAt(i);
            updateFilter(params[i].name, toX(i, row.slider.value), row.keyframesButton, null);
        }
    }

    keyframableParameters: ['hue', 'saturation', 'brightness', 'contrast']
    startValues: [0.5, 0.5, 0.5, 0.5]
    middleValues: [0.5, 0.5, 0.5, 0.5]
    endValues: [0.5, 0.5, 0.5, 0.5]
    width: 350
    height: 200
    Component.onCompleted: {
        if (filter.isNew) {
            for (var i = 0; i < params.length; ++i) filter.set(params[i].name, 0.5)
            if (hasLightness)
                filter.set('lightness', 'no');

            filter.savePreset(preset.parameters);
        }
        setControls();
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8

        RowLayout {
            Label {
                text: qsTr('Preset')
                Layout.preferredWidth: 90
                horizontalAlignment: Text.AlignRight
            }

            Shotcut.Preset {
                id: preset

                parameters: root.hasLightness ? root.keyframableParameters.concat(['lightness']) : root.keyframableParameters
                Layout.fillWidth: true
                onBeforePresetLoaded: resetSimpleKeyframes()
                onPresetSelected: {
                    setControls();
                    initializeSimpleKeyframes();
                }
            }
        }

        Repeater {
            id: rows

            model: root.params

            RowLayout {
                property alias slider: slider
                property alias keyframesButton: keyframesButton

                Layout.fillWidth: true

                Label {
                    text: modelData.label
                    Layout.preferredWidth: 90
                    horizontalAlignment: Text.AlignRight
                }

                Shotcut.SliderSpinner {
                    id: slider

                    Layout.fillWidth: true
                    minimumValue: modelData.minimum
                    maximumValue: modelData.maximum
                    decimals: modelData.decimals
                    stepSize: Math.pow(10, -modelData.decimals)
                    suffix: modelData.suffix
                    onValueChanged: root.updateFilter(modelData.name, root.toX(index, value), keyframesButton, root.getPosition())
                }

                Shotcut.UndoButton {
                    onClicked: slider.value = modelData["default"]
                }

                Shotcut.KeyframesButton {
                    id: keyframesButton

                    onToggled: {
                        root.enableControls(true);
                        root.toggleKeyframes(checked, modelData.name, root.toX(index, slider.value));
                    }
                }
            }
        }

        CheckBox {
            id: lightnessBox

            visible: root.hasLightness
            text: qsTr('Lightness (HSL) instead of value (HSV)')
            Layout.leftMargin: 96
            onToggled: filter.set('lightness', checked ? 'yes' : 'no')
        }

        Item {
            Layout.fillHeight: true
        }
    }

    Connections {
        function onChanged() {
            setControls();
        }

        function onInChanged() {
            updateSimpleKeyframes();
        }

        function onOutChanged() {
            updateSimpleKeyframes();
        }

        function onAnimateInChanged() {
            updateSimpleKeyframes();
        }

        function onAnimateOutChanged() {
            updateSimpleKeyframes();
        }

        function onPropertyChanged(name) {
            setControls();
        }

        target: filter
    }

    Connections {
        function onPositionChanged() {
            setControls();
        }

        target: producer
    }
}
