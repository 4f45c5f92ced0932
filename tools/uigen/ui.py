import sys
from xml.sax.saxutils import escape as esc

def prop(name, value, std=True):
    s = '' if std else ' stdset="0"'
    if isinstance(value, bool):
        v = '<bool>%s</bool>' % ('true' if value else 'false')
    elif isinstance(value, list):
        v = '<stringlist>' + ''.join('<string>%s</string>' % esc(x) for x in value) + '</stringlist>'
    elif isinstance(value, tuple) and value[0] == 'rect':
        x, y, w, h = value[1:]
        v = '<rect><x>%d</x><y>%d</y><width>%d</width><height>%d</height></rect>' % (x, y, w, h)
    elif isinstance(value, tuple) and value[0] == 'size':
        v = '<size><width>%d</width><height>%d</height></size>' % value[1:]
    elif isinstance(value, tuple) and value[0] == 'enum':
        v = '<enum>%s</enum>' % value[1]
    elif isinstance(value, int):
        v = '<number>%d</number>' % value
    else:
        v = '<string>%s</string>' % esc(value)
    return '<property name="%s"%s>%s</property>' % (name, s, v)

DYN = {'action', 'target', 'columns', 'columnTitles', 'columnWidths', 'objects', 'container', 'imageName'}

class W:
    """A widget. A window's own layout keeps the style's margins (window=True): a margin of -1 leaves
    them to the style, where a layout inside a window gets none of its own."""
    def __init__(self, cls, name, props=None, children=None, layout='vbox', actions=None, window=False):
        self.cls, self.name, self.props = cls, name, props or {}
        self.children, self.layout, self.actions = children or [], layout, actions or []
        self.window = window
    def xml(self, ind=''):
        out = [ind + '<widget class="%s" name="%s">' % (self.cls, self.name)]
        for k, v in self.props.items():
            out.append(ind + ' ' + prop(k, v, k not in DYN))
        for a in self.actions:
            out.append(ind + ' <addaction name="%s"/>' % a)
        if self.children:
            if self.layout:
                lname = {'vbox': 'QVBoxLayout', 'hbox': 'QHBoxLayout'}[self.layout]
                out.append(ind + ' <layout class="%s" name="%s_layout">' % (lname, self.name))
                if self.window:
                    for side in ('left', 'top', 'right', 'bottom'):
                        out.append(ind + '  ' + prop(side + 'Margin', -1))
                for c in self.children:
                    out.append(ind + '  <item>')
                    out.append(c.xml(ind + '   '))
                    out.append(ind + '  </item>')
                out.append(ind + ' </layout>')
            else:
                for c in self.children:
                    out.append(c.xml(ind + ' '))
        out.append(ind + '</widget>')
        return '\n'.join(out)

class Spacer:
    """A stretch in a layout, vertical by default."""
    def __init__(self, name, horizontal=False):
        self.name, self.horizontal = name, horizontal
    def xml(self, ind=''):
        return (ind + '<spacer name="%s">%s</spacer>'
                % (self.name, prop('orientation', ('enum', 'Qt::Horizontal' if self.horizontal else 'Qt::Vertical'))))

def action(name, text, message, target=None):
    p = [prop('text', text), prop('action', message, False)]
    if target: p.append(prop('target', target, False))
    return '<action name="%s">%s</action>' % (name, ''.join(p))

CUSTOM = [('WKCustomeWindow', 'QWidget'), ('WKLeftTipButton', 'QPushButton'), ('JXLeftButton', 'QPushButton'),
          ('JXTypeButton', 'QPushButton'), ('ImageView', 'QWidget'), ('ProgressIndicator', 'QProgressBar'),
          ('TableView', 'QTableView'), ('TextField', 'QLabel'),
          ('ImageBrowserView', 'QListView')]

def document(root, actions=()):
    cw = ''.join('<customwidget><class>%s</class><extends>%s</extends><header>%s.h</header></customwidget>' % (c, e, c) for c, e in CUSTOM)
    body = root.xml(' ')
    # actions live under the root widget
    if actions:
        body = body[:body.rindex('</widget>')] + ''.join('  ' + a + '\n' for a in actions) + ' </widget>'
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<ui version="4.0">\n <class>%s</class>\n%s\n <customwidgets>%s</customwidgets>\n</ui>\n'
            % (root.name, body, cw))
