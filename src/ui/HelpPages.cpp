#include "ui/HelpPages.h"

#include "picture/PictureTypes.h"

namespace HelpPages {

namespace {

// Snap ends to edges, a section of its own at the end of the how-to pages.
QString snapToEdgesChinese()
{
    return QStringLiteral(
        "\n3. 端点吸附到边缘\n"
        "选中 \"测量\" → \"端点吸附到边缘\" 后, 测量颗粒时拖出的线, 两端会沿着这条线移到颗粒的"
        "边缘: 每一端在自己附近几个屏幕像素之内 (不越过线的中点) 寻找亮度变化最陡的位置, 精确到"
        "像素的几分之一。拖动时黄色的线已显示吸附后的两端, 松开后按这两端记录粒径。附近没有明显"
        "边缘的一端留在手放的位置。边缘在原始分辨率的图片中寻找, 与缩放无关; 颗粒比背景暗或亮都"
        "可以。标尺线不吸附。请让线穿过颗粒的中心: 只有两端沿线移动, 线的方向不变。\n");
}

QString snapToEdgesEnglish()
{
    return QStringLiteral(
        "\n3. Snap ends to edges\n"
        "With Measure, Snap ends to edges checked, the two ends of a measuring drag move along "
        "the drawn line to the particle's edges: each end looks within a few screen pixels of "
        "where it was put, never past the line's middle, for the steepest change of brightness, "
        "and places it to a fraction of a pixel. The yellow line shows the snapped ends while you "
        "drag, and the particle is recorded between them on release. An end with no clear edge "
        "near it stays where you put it. Edges are sought in the picture at its full resolution, "
        "whatever the zoom, on particles darker or brighter than the background. The ruler is "
        "never snapped. Drag through the particle's middle: only the ends move, never the "
        "line.\n");
}

} // namespace

QString howToUseChinese()
{
    return QStringLiteral(
               "Vaskelin 使用说明\n"
               "\n"
               "1. 图片格式\n"
               "程序能打开这些格式的图片: %1。打开对话框中每种格式各有一项, 另有 \"全部图片\" "
               "一项同时列出所有格式。图片的格式按文件内容判断, 与文件名无关。TIFF 可以是 8、16、"
               "32 位整数或 32、64 位浮点的灰度图 (例如 ImageJ 保存的图和电镜相机软件导出的图), "
               "也可以是 RGB 或调色板图片。透射电镜的 DM3/DM4 文件直接打开: 显示其中缩略图之后的第"
               "一幅图; 若是图像堆栈, 显示第一帧, 窗口下方的信息行会注明。超过 8 位的图片按其中最"
               "暗到最亮的值拉伸显示。\n"
               "带比例尺的文件: 下列文件记录了像素尺寸, 打开后信息行会显示它, 这时可以用 \"设置\" "
               "→ \"从文件读取比例尺\" 代替手画标尺: DM3/DM4 文件 (图像的标定); FEI/Thermo "
               "Fisher 电镜的 TIFF (标签 34680 或 34682 中 [Scan] 的 PixelWidth; 没有时用 [Beam] "
               "所指电子束或离子束的 HFW、VFW 除以 [Image] 的像素数); Zeiss 电镜的 TIFF (标签 "
               "34118: 所存图片的像素 Image Pixel Size, 没有时用视野宽度 Width 除以图片宽度; "
               "扫描像素 Pixel Size 只在 Store resolution 与图片同宽时才用; 离子束图片只用 FIB "
               "Pixel Size 或 FIB Width); ImageJ 保存的 TIFF (unit 与分辨率, unit=um 配厘米或英寸"
               "的分辨率单位时按每厘米或每英寸的像素数换算); OME-TIFF (此文件第一页所属图像的 "
               "PhysicalSizeX); 以及 JEOL 电镜写在图片旁、同名的 .txt 文件 ($CM_PIXEL_SIZE、"
               "$CM_FIELD_OF_VIEW, 或 $SM_MICRON_BAR 与 $SM_MICRON_MARKER, 旧型号写作 $$)。只有"
               "长度单位 (pm、Å、nm、µm、mm、cm、m) 的标定才算; 衍射图的 1/nm、像素单位和长宽不等"
               "的像素都不算。文件中给出两个比例 (像素尺寸和视野宽度) 而相差超过 1% 时, 信息行会"
               "提示; 比例尺不能使用时, 信息行说明原因。\n"
               // The other microscope files, and which of them carry a scale.
               "电镜的其他文件: Thermo Fisher Velox 的 EMD 文件和开放 EMD 格式的文件 (*.emd, "
               "HDF5 格式); FEI/Thermo Fisher TIA 的 SER 文件 (*.ser; 打开 *.emi 时打开它旁边的 "
               ".ser); MRC/MRC2014 文件 (*.mrc、*.mrcs, 以及断层扫描的 *.st、*.ali、*.rec)。其中"
               "带比例尺的: MRC (头中的晶胞尺寸除以格点数, 单位 Å); SER (每幅图的 "
               "CalibrationDeltaX/Y, 单位为米); Velox EMD (元数据中的 PixelSize 及其单位); 开放 "
               "EMD (各维度向量及其 units)。\n"
               // Stacks and stepping through them.
               "图像堆栈: DM、EMD、SER、MRC 文件和多页 TIFF 可以含有多帧图像, 打开时显示第一帧, "
               "信息行注明 \"第 k 帧, 共 N 帧\"。用信息行左端的 ◀ ▶ 按钮, 或在图片窗口中按 "
               "Page Up / Page Down, 翻到上一帧或下一帧。测量总在当前显示的帧上进行; 翻帧不改变"
               "标尺、比例尺、缩放, 也不改变已测颗粒的记录和标记。在 \"即时记录\" 中把鼠标停在"
               "某一行上, 提示会说明这个颗粒是在哪一帧上测量的。\n"
               "\n"
               "2. 使用步骤\n"
               "2.1 打开图片后, 在图片的标尺上按住左键水平拖动, 画出标尺线; 然后选择 \"设置\" → "
               "\"标尺\", 输入标尺的实际长度并选择单位。图片文件带有比例尺时, 也可以直接选择 "
               "\"设置\" → \"从文件读取比例尺\": 程序在图片左下方画出一条相当于整数长度的标尺线, "
               "按图片的视野选择 nm、um 或 mm, 并保留文件中像素尺寸的全部精度。\n"
               // Find scale bar
               "也可以选择 \"设置\" → \"查找比例尺\": 程序在图片上寻找比例尺 (一条颜色均匀、"
               "与周围对比明显的水平线段, 2 至 12 像素粗, 在底部的信息栏中或图片上, 可带端线, "
               "长度标注在它的上方、下方或中间的断开处), 把标尺线精确地画在它的两端之间 (带端线"
               "的比例尺取两条端线的中心, 精确到像素的几分之一), 然后打开 \"标尺\" 对话框, "
               "填好读出的长度和单位, 检查无误后单击确定即可。单位按标注填写, 但数值小于 1 时换用"
               "更小的单位 (0.5 µm 填为 500 nm), pm 和 Å 换算为 nm。读不出标注时长度框留空, 请"
               "自己输入; 找不到比例尺时程序会提示, 这时请手动画标尺线。限制: 只找水平的、标注与"
               "比例尺同色的比例尺; 写在比例尺左右两侧的标注不找; 不读 pm 标注。文件中也有像素尺寸"
               "时, 若比例尺的像素长度乘以像素尺寸与标注相差超过 2%, 窗口下方的信息行会说明。\n"
               "2.2 依次在每个颗粒上按住左键拖过颗粒。程序为每个颗粒编号, 记录它的序号和粒径, "
               "并显示在 \"即时记录\" 窗口中。\n"
               "2.3 测错的颗粒可以删除: 在图片上右键单击该颗粒的序号, 选择弹出菜单中的删除命令; "
               "也可以在 \"即时记录\" 窗口中选中该颗粒的序号, 在那里单击右键删除。\n"
               "2.4 测量过程中, 可以通过 \"设置\" → \"标记\" 选择颗粒序号在标记线上的位置, "
               "以及标记线和序号的颜色。\n"
               "2.5 测量满 10 个颗粒后, 就可以使用 \"报告\" → \"查看报告\"。\n"
               "2.6 测量过程中随时可以在图片的空白处单击右键, 放大或缩小图片; 最大为 3 倍, "
               "最小为 0.25 倍。放大缩小不影响测得的粒径。\n"
               "2.7 报告中的分组数默认为 10。恰好落在两组边界上的粒径归入上面一组, 例如 2.5 "
               "属于 2.5 - 3.0 这一组, 而不属于 2.0 - 2.5。\n"
               "2.8 快速画出粒径分布图: 把导出的文本文件中 \"统计报告\" 部分 (四列) 复制到电子表格"
               "或绘图软件的工作表中, 以第 2 列为 X, 第 4 列为 Y, 画柱状图即可。\n"
               "2.9 想使用别的分组数或组距: 把导出的文本文件中 \"基本报告\" 部分的颗粒数据复制到"
               "工作表中, 选中第二列 (粒径), 用绘图软件的频数统计功能自行分组。\n")
               .arg(picture::typeListChinese()) +
           snapToEdgesChinese();
}

QString howToUseEnglish()
{
    return QStringLiteral(
               "How to use Pellisk\n"
               "\n"
               "1. Picture formats\n"
               "Pellisk opens pictures of these kinds: %1. The open dialog has an entry for each, "
               "and one for all of them together (\"All pictures\"). A picture's format is read "
               "from its content, not from its name. TIFF pictures may be grey with 8, 16 or "
               "32-bit "
               "integer or 32 or 64-bit floating-point samples (as ImageJ and camera programs save "
               "them), RGB or palette. DM3 and DM4 files of a transmission electron microscope "
               "open "
               "directly: the first picture after the thumbnail is shown; of a stack, its first "
               "plane, which the line under the workspace says. Pictures deeper than 8 bits are "
               "shown stretched from their darkest to their brightest value.\n"
               "Files that carry a scale: these files state their pixel size, which the line under "
               "the workspace shows once the picture is open; Set, Scale from file then sets the "
               "scale in place of a ruler drawn by hand: DM3/DM4 files (the picture's "
               "calibration); FEI/Thermo Fisher TIFFs (PixelWidth in [Scan] of tag 34680 or "
               "34682, else the HFW and VFW of the beam [Beam] names over [Image]'s pixels); Zeiss "
               "TIFFs (tag 34118: the saved picture's Image Pixel Size, else the field Width over "
               "the picture's width; the scan's Pixel Size only when Store resolution is as wide "
               "as the picture; an ion-beam picture only by FIB Pixel Size or FIB Width); TIFFs "
               "saved by ImageJ (unit and resolution; unit=um beside a centimetre or inch "
               "resolution unit counts pixels per centimetre or inch); OME-TIFF (PhysicalSizeX of "
               "the image this file's first page belongs to); and the .txt file of the same name "
               "that JEOL microscopes write beside the picture ($CM_PIXEL_SIZE, $CM_FIELD_OF_VIEW, "
               "or $SM_MICRON_BAR and $SM_MICRON_MARKER, written with $$ by older ones). Only a "
               "length counts (pm, \u00C5, nm, \u00B5m, mm, cm, m): the 1/nm of a diffraction "
               "pattern, pixels and pixels that are not square do not. Where a file states its "
               "scale twice (a pixel size and a field width) and the two differ by more than 1 %, "
               "the line says so; where a scale cannot be used, it says why.\n"
               // The other microscope files, and which of them carry a scale.
               "Other microscope files: EMD files of Thermo Fisher's Velox and of the open EMD "
               "format (*.emd, which are HDF5 files); TIA series files of FEI/Thermo Fisher "
               "(*.ser; opening the *.emi opens the .ser beside it); and MRC/MRC2014 files "
               "(*.mrc, *.mrcs, and the tomography names *.st, *.ali and *.rec). Of these, the "
               "following carry a scale: MRC (the cell size over the number of samples, in "
               "\u00C5); SER (CalibrationDeltaX/Y of each picture, in metres); Velox EMD "
               "(PixelSize in its metadata, with its unit); open EMD (its dimension vectors and "
               "their units).\n"
               // Stacks and stepping through them.
               "Stacks: DM, EMD, SER and MRC files and multi-page TIFFs may hold several planes. "
               "The first is shown, and the line under the workspace says \"plane k of N\". The "
               "\u25C0 \u25B6 buttons at the start of that line, or Page Up and Page Down "
               "while the picture's window is active, show the previous or the next plane. "
               "Particles are measured on the plane shown; stepping keeps the ruler, the scale, "
               "the zoom, and the particles measured with their markers. Resting the pointer on a "
               "row of the Instant Record tells the plane its particle was measured on.\n"
               "\n"
               "2. Steps\n"
               "2.1 Open the picture. Press the left button over the picture's scale bar and drag "
               "along it to lay the ruler; a red line then marks the ruler on the picture. Choose "
               "Set, Scale and enter the true length and the unit of the scale bar. When the "
               "picture's file carries a scale, choose Set, Scale from file instead: Pellisk draws "
               "a ruler of a round length at the picture's lower left, picks nm, um or mm for the "
               "picture's field of view, and keeps the file's pixel size to its last digit.\n"
               // Find scale bar
               "Or choose Set, Find scale bar: Pellisk looks for the picture's scale bar (a "
               "straight horizontal bar of one colour that stands out from its surroundings, 2 to "
               "12 pixels thick, in the data bar or on the picture, plain or with end ticks, with "
               "its printed length above it, below it or in a gap of the bar), draws the ruler "
               "exactly between its ends (the ticks' centres where it has end ticks, to a "
               "fraction of a pixel) and opens Set, Scale with the length and unit it read. Check "
               "them and press OK. The unit is the label's, except that a number below 1 goes to "
               "the next smaller unit (0.5 \u00B5m gives 500 nm), and pm and \u00C5 become nm. "
               "An unreadable label leaves the length box empty for you to type; when no bar is "
               "found Pellisk says so, and you draw the ruler by hand. Limits: only horizontal "
               "bars with the label in the bar's colour are found; a label to the left or right "
               "of the bar is not looked for; pm labels are not read. When the file carries its "
               "pixel size as well, a bar whose length times that pixel size differs from its "
               "label by more than 2 % is named in the line under the workspace.\n"
               "2.2 Drag across each particle in turn. Pellisk numbers every particle and records "
               "its number and size, which appear in the Instant Record window.\n"
               "2.3 A badly measured particle can be deleted: right-click its number on the "
               "picture and choose the delete command of the pop-up menu.\n"
               "2.4 While measuring, Set, Mark chooses where the particle number stands on its "
               "marker line, and the colours of the line and the number.\n"
               "2.5 Once 10 particles have been measured, Report, View Reports can be used.\n"
               "2.6 At any time while measuring, a right click on an empty part of the picture "
               "offers the zoom commands. The largest zoom is 3 times, the smallest 0.25 times; "
               "zooming does not change the sizes measured.\n"
               "2.7 The report uses 10 groups by default.\n"
               "2.8 To plot the distribution quickly in a spreadsheet or plotting program: copy "
               "the statistical report part of the exported text file (four columns) into a "
               "worksheet, take column 2 as X and column 4 as Y, and draw a column chart.\n"
               "2.9 To use another number of groups or another group width: copy the particle part "
               "of the basic report in the exported text file into a worksheet, select its second "
               "column and run the program's frequency-count command on it.\n")
               .arg(picture::typeList()) +
           snapToEdgesEnglish();
}

QString versionHistory()
{
    return QStringLiteral("版本历史\n"
                          "\n"
                          "1.2.0 (2008.12.31)\n"
                          "增加了图片的放大和缩小, 修改了导出文件的内容, 增加了英文界面。\n"
                          "\n"
                          "1.1.33 (2008.12.16)\n"
                          "改为多文档窗口, 电镜图片可以全屏显示; 增加了一些小功能。\n"
                          "\n"
                          "1.0.1 (2008.12.11)\n"
                          "测量时在图片上画出颗粒标记; 可以删除测错的颗粒。\n"
                          "\n"
                          "0.1.14 (2008.08.27)\n"
                          "第一次在论坛上公开发布。\n");
}

QString questions()
{
    return QStringLiteral(
        "网友问题\n"
        "\n"
        "1. 这个程序是用什么工具开发的?\n"
        "-- 用 C++20 和 Qt 6 图形界面库开发, 在 Linux 上以 GCC 12 编译, 也可以在 Windows 和 "
        "macOS 上编译。\n"
        "\n"
        "2. 放大或缩小图片时, 颗粒的标记和粒径会不会跟不上?\n"
        "-- 缩放时, 为了保持比例, 每一条标记线和每一个序号的坐标都要重新计算。早期版本中每个"
        "标记都是一个单独的控件, 标记多了就会迟滞; 现在的版本由图片窗口统一绘制所有标记, 只画"
        "看得见的部分, 几万个颗粒也能流畅缩放。粒径在测量时就已算好, 缩放不会改变它。\n"
        "\n"
        "3. 统计报告中为什么会出现 3.99999 或 8.099999 这样的数?\n"
        "-- 程序按单精度浮点数存储和计算粒径和分组边界, 有些十进制小数不能精确表示, 于是在最后"
        "一位出现误差。3.99999 请理解为 4.0, 8.099999 请理解为 8.1。\n"
        "\n"
        "4. 为什么不能自动扫描图片、自动找出颗粒?\n"
        "-- 自动识别需要扎实的图像处理工作: 颗粒形状多种多样 (球形、椭圆、方形、棒状), 不规则"
        "颗粒的大小还与扫描的角度有关; 而且很多电镜图片中颗粒与背景的对比度不高。对自动识别感"
        "兴趣的用户可以使用专门的图像分析软件。\n");
}

QString thanks()
{
    return QStringLiteral(
        "感谢\n"
        "\n"
        "感谢实验室的各位同事提供 Co2O3 和 Au 样品的电镜照片, 它们是本程序的示例图片。\n"
        "\n"
        "感谢一位同学认真测试了 Vaskelin, 并提出了许多改进建议。\n"
        "\n"
        "感谢论坛上的网友们, 你们的建议让这个程序变得更好用。\n");
}

QString contactLine() { return QStringLiteral("pellisk-developers@example.org"); }

} // namespace HelpPages
