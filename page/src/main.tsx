import { render } from "preact";
import { App } from "./screens/App";
import "./styles.css";

render(<App />, document.getElementById("root")!);
