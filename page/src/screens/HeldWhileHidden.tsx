import { Component, type ComponentChildren } from "preact";

/**
 * Draws its children only while the page is visible. A window hidden in the
 * tray goes on refreshing, and the tray, the watched peers and the kept list
 * follow each answer; the list on screen is drawn again only once the window
 * shows, with the latest of them, before its first frame.
 */
export class HeldWhileHidden extends Component<{ children: ComponentChildren }> {
  private readonly onVisibilityChange = () => {
    if (!document.hidden) this.forceUpdate();
  };

  componentDidMount() {
    document.addEventListener("visibilitychange", this.onVisibilityChange);
  }

  componentWillUnmount() {
    document.removeEventListener("visibilitychange", this.onVisibilityChange);
  }

  shouldComponentUpdate() {
    return !document.hidden;
  }

  render() {
    return this.props.children;
  }
}
