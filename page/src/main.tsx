import { render } from "preact";
import { pageClock } from "./model/clock";
import { App } from "./screens/App";
import { KeyboardHelp } from "./screens/KeyboardHelp";
import "./styles.css";
import "./theme-light.css";

render(
  <>
    <App clock={pageClock()} />
    <KeyboardHelp />
  </>,
  document.getElementById("root")!,
);
